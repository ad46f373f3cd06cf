#include "features/auth/presentation/screens/login_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/state/task_runner.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/submit_frame.h"
#include "core/ui/text_button.h"
#include "core/ui/validators.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using l10n::t;

LoginScreen::LoginScreen(ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("LoginScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AuthTextField::Params email;
    email.icon = icons::mailOutline;
    email.keyboardType = KeyboardType::emailAddress;
    email.textInputAction = TextInputAction::next;
    email.validator = [](const QString &value) { return Validators::email(value, currentLocalizations()); };
    email.autofillHints = {QStringLiteral("email")};
    _email = new AuthTextField(std::move(email), content);
    column->addWidget(_email);
    column->addSpacing(20);

    AuthTextField::Params password;
    password.icon = icons::lockOutline;
    password.obscure = true;
    password.textInputAction = TextInputAction::done;
    password.validator = [](const QString &value) { return Validators::password(value, currentLocalizations()); };
    password.onSubmitted = [this](const QString &) { launchTask(_submit(), "Signing in"); };
    password.autofillHints = {QStringLiteral("password")};
    _password = new AuthTextField(std::move(password), content);
    column->addWidget(_password);

    _forgot = new TextButton(QString(), content);
    connect(_forgot, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).pushNamed(routes::forgotPassword); });
    column->addWidget(_forgot, 0, Qt::AlignRight);
    column->addSpacing(8);

    _button = new LoadingButton(QString(), [this] { launchTask(_submit(), "Signing in"); }, false, content);
    column->addWidget(_button);
    column->addSpacing(24);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    _noAccount = new Label(QString(), LabelStyle::secondary(), content);
    row->addWidget(_noAccount);
    _registerLink = new TextButton(QString(), content);
    connect(_registerLink, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).pushNamed(routes::registration); });
    row->addWidget(_registerLink);
    row->addStretch();
    column->addLayout(row);

    _form.add(_email);
    _form.add(_password);
    _form.chainFocus();

    _shell = new AuthShell(QString(), QString(), content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);

    followLocalizations(this, [this] { applyTexts(); });
}

void LoginScreen::applyTexts()
{
    _shell->setTitle(t("auth.loginTitle"));
    _shell->setSubtitle(t("auth.loginSubtitle"));
    _email->setTexts(t("common.email"), t("auth.emailHint"));
    _password->setTexts(t("auth.password"), t("auth.passwordBullets"));
    _password->setVisibilityTooltips(t("auth.showPassword"), t("auth.hidePassword"));
    _forgot->setText(t("auth.forgotPassword"));
    _button->setText(t("auth.login"));
    _noAccount->setText(t("auth.noAccount"));
    _registerLink->setText(t("auth.registerCta"));
}

void LoginScreen::setBusy(bool busy)
{
    _busy = busy;
    _button->setLoading(busy);
}

QCoro::Task<> LoginScreen::_submit()
{
    SubmitFrame frame;
    frame.owner = this;
    frame.validate = [this] { return _form.validate(); };
    // The focus leaves the fields but stays on the screen, so the keyboard still reaches it.
    frame.onStart = [this] { setFocus(Qt::OtherFocusReason); };
    frame.setBusy = [this](bool busy) { setBusy(busy); };
    frame.showError = [this](const QString &message) { _showError(message); };
    // The frame holds the controller until the call has ended.
    return runSubmit(std::move(frame), [this, auth = _container.readShared(authControllerProvider)] {
        return auth->login(trimWhitespace(_email->text()), _password->text());
    });
}

void LoginScreen::_showError(const QString &message)
{
    _shell->messageBars()->showReplacing(message);
}
