#include "features/auth/presentation/screens/register_screen.h"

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

RegisterScreen::RegisterScreen(ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("RegisterScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AuthTextField::Params name;
    name.icon = icons::personOutline;
    name.textInputAction = TextInputAction::next;
    name.validator = [](const QString &value) {
        const auto &l10n = currentLocalizations();
        return Validators::requiredField(value, l10n, l10n.t(QStringLiteral("auth.nameFieldLabel")));
    };
    name.autofillHints = {QStringLiteral("name")};
    _name = new AuthTextField(std::move(name), content);
    column->addWidget(_name);
    column->addSpacing(20);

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
    password.textInputAction = TextInputAction::next;
    password.validator = [](const QString &value) { return Validators::password(value, currentLocalizations()); };
    password.autofillHints = {QStringLiteral("newPassword")};
    _password = new AuthTextField(std::move(password), content);
    column->addWidget(_password);
    column->addSpacing(20);

    AuthTextField::Params confirm;
    confirm.icon = icons::lockOutline;
    confirm.obscure = true;
    confirm.textInputAction = TextInputAction::done;
    // Against the password as it reads when the form is validated.
    confirm.validator = [this](const QString &value) {
        return Validators::confirmPassword(value, _password->text(), currentLocalizations());
    };
    confirm.onSubmitted = [this](const QString &) { launchTask(_submit(), "Registering"); };
    _confirm = new AuthTextField(std::move(confirm), content);
    column->addWidget(_confirm);
    column->addSpacing(24);

    _button = new LoadingButton(QString(), [this] { launchTask(_submit(), "Registering"); }, false, content);
    column->addWidget(_button);
    column->addSpacing(24);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    _hasAccount = new Label(QString(), LabelStyle::secondary(), content);
    row->addWidget(_hasAccount);
    _loginLink = new TextButton(QString(), content);
    connect(_loginLink, &QAbstractButton::clicked, this,
            [this] { _container.read(routerProvider).goNamed(routes::login); });
    row->addWidget(_loginLink);
    row->addStretch();
    column->addLayout(row);

    _form.add(_name);
    _form.add(_email);
    _form.add(_password);
    _form.add(_confirm);
    _form.chainFocus();

    _shell = new AuthShell(QString(), QString(), content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);

    followLocalizations(this, [this] { applyTexts(); });
}

void RegisterScreen::applyTexts()
{
    _shell->setTitle(t("auth.registerTitle"));
    _shell->setSubtitle(t("auth.registerSubtitle"));
    _name->setTexts(t("auth.fullName"), t("auth.fullNameHint"));
    _email->setTexts(t("common.email"), t("auth.emailHint"));
    _password->setTexts(t("auth.password"), t("auth.passwordMinHint"));
    _confirm->setTexts(t("auth.confirmPassword"), t("auth.confirmPasswordHint"));
    for (AuthTextField *secret : {_password, _confirm})
        secret->setVisibilityTooltips(t("auth.showPassword"), t("auth.hidePassword"));
    _button->setText(t("auth.register"));
    _hasAccount->setText(t("auth.hasAccount"));
    _loginLink->setText(t("auth.loginCta"));
}

void RegisterScreen::setBusy(bool busy)
{
    _busy = busy;
    _button->setLoading(busy);
}

QCoro::Task<> RegisterScreen::_submit()
{
    SubmitFrame frame;
    frame.owner = this;
    frame.validate = [this] { return _form.validate(); };
    frame.onStart = [this] { setFocus(Qt::OtherFocusReason); };
    frame.setBusy = [this](bool busy) { setBusy(busy); };
    frame.showError = [this](const QString &message) { _showError(message); };
    // The confirmation is not sent; the password goes as typed.
    auto call = [this, auth = _container.readShared(authControllerProvider)] {
        return auth->registerAccount(trimWhitespace(_email->text()), trimWhitespace(_name->text()), _password->text());
    };
    auto onSuccess = [this] {
        const AppRouter::QueryParameters query{{QStringLiteral("email"), trimWhitespace(_email->text())}};
        _container.read(routerProvider).goNamed(routes::verifyEmail, query);
    };
    return runSubmit(std::move(frame), std::move(call), std::move(onSuccess));
}

void RegisterScreen::_showError(const QString &message)
{
    _shell->messageBars()->showReplacing(message);
}
