/*
 * Shows which address the confirmation went to, above a button to the login route and one that
 * brings up a message. The constructor builds the controls without texts, places them in an
 * AuthShell and then follows the localizations, whose callback applyTexts() fills in the wording.
 */
#include "features/auth/presentation/screens/verify_email_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/ui/filled_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/text_button.h"
#include "features/auth/presentation/components/auth_shell.h"

#include <QVBoxLayout>

using l10n::t;

VerifyEmailScreen::VerifyEmailScreen(QString email, ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _emailText(std::move(email))
{
    setObjectName(QStringLiteral("VerifyEmailScreen"));
    QVBoxLayout *column = nullptr;
    QWidget *content = AuthShell::newColumn(column);

    _notice = new EmailNotice(icons::markEmailUnread, QString(), content);
    column->addWidget(_notice);
    column->addSpacing(24);

    _continue = new FilledButton(QString(), content);
    connect(_continue, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).goNamed(routes::login); });
    column->addWidget(_continue);
    column->addSpacing(8);

    _resend = new TextButton(QString(), content);
    // _shell is still null when this is connected. The lambda reads the member at the click, by
    // which time the constructor has set it.
    connect(_resend, &QAbstractButton::clicked, this,
            [this] { _shell->messageBars()->showReplacing(t("verify.resent")); });
    column->addWidget(_resend);

    _shell = AuthShell::fill(this, content);
    // Must stay last: applyTexts() dereferences the shell and the controls, so all of them have to
    // exist before it can run.
    followLocalizations(this, [this] { applyTexts(); });
}

void VerifyEmailScreen::applyTexts()
{
    _shell->setTitle(t("verify.title"));
    _shell->setSubtitle(t("verify.subtitle"));
    // An empty address shows the fallback wording, but _emailText stays empty, so email() does not
    // return the fallback.
    _notice->setText(_emailText.isEmpty() ? t("verify.emailFallback") : _emailText);
    _continue->setText(t("verify.continueLogin"));
    _resend->setText(t("verify.resend"));
}
