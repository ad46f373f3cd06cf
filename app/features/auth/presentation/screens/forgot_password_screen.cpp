#include "features/auth/presentation/screens/forgot_password_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/state/task_runner.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/filled_button.h"
#include "core/ui/label.h"
#include "core/ui/loading_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/submit_frame.h"
#include "core/ui/text_button.h"
#include "core/ui/validators.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "features/auth/presentation/components/email_notice.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using l10n::t;

QWidget *column(QVBoxLayout *&layout)
{
    auto *content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return content;
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    _shell = new AuthShell(QString(), QString(), _buildForm(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);
    followLocalizations(this, [this] { applyTexts(); });
}

QWidget *ForgotPasswordScreen::_buildForm()
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(layout);

    AuthTextField::Params email;
    email.icon = icons::mailOutline;
    email.keyboardType = KeyboardType::emailAddress;
    email.textInputAction = TextInputAction::done;
    email.validator = [](const QString &value) { return Validators::email(value, currentLocalizations()); };
    email.onSubmitted = [this](const QString &) { launchTask(_submit(), "Requesting a password reset"); };
    email.autofillHints = {QStringLiteral("email")};
    _email = new AuthTextField(std::move(email), content);
    layout->addWidget(_email);
    layout->addSpacing(24);

    _button = new LoadingButton(QString(), [this] { launchTask(_submit(), "Requesting a password reset"); }, false,
                                content);
    layout->addWidget(_button);
    layout->addSpacing(16);

    _loginLink = new TextButton(QString(), content);
    connect(_loginLink, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).goNamed(routes::login); });
    layout->addWidget(_loginLink);

    _form.add(_email);
    return content;
}

QWidget *ForgotPasswordScreen::_buildSuccess()
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(layout);

    _notice = new EmailNotice(icons::markEmailRead, _sentTo, content);
    layout->addWidget(_notice);
    layout->addSpacing(24);

    _back = new FilledButton(QString(), content);
    connect(_back, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).goNamed(routes::login); });
    layout->addWidget(_back);
    return content;
}

void ForgotPasswordScreen::applyTexts()
{
    _shell->setTitle(t(_sent ? "forgot.sentTitle" : "forgot.title"));
    _shell->setSubtitle(t(_sent ? "forgot.sentSubtitle" : "forgot.subtitle"));
    if (_sent) {
        _back->setText(t("auth.loginBack"));
        return;
    }
    _email->setTexts(t("common.email"), t("auth.emailHint"));
    _button->setText(t("forgot.send"));
    _loginLink->setText(t("auth.loginBack"));
}

void ForgotPasswordScreen::setBusy(bool busy)
{
    _busy = busy;
    if (_button)
        _button->setLoading(busy);
}

QCoro::Task<> ForgotPasswordScreen::_submit()
{
    SubmitFrame frame;
    frame.owner = this;
    // Enter may still reach a form that is on its way out after a success.
    frame.validate = [this] { return !_sent && _form.validate(); };
    frame.onStart = [this] { setFocus(Qt::OtherFocusReason); };
    frame.setBusy = [this](bool busy) { setBusy(busy); };
    frame.showError = [this](const QString &message) { _shell->messageBars()->showReplacing(message); };
    auto call = [this, auth = _container.readShared(authControllerProvider)] {
        return auth->forgotPassword(trimWhitespace(_email->text()));
    };
    auto onSuccess = [this] {
        if (_sent)
            return;
        _sent = true;
        _sentTo = trimWhitespace(_email->text());
        _email = nullptr;
        _button = nullptr;
        _loginLink = nullptr;
        _form = Form();
        _shell->setChild(_buildSuccess());
        applyTexts();
    };
    return runSubmit(std::move(frame), std::move(call), std::move(onSuccess));
}
