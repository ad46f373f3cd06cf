/*
 * Lays out the registration form and turns it into an account request followed by a change of
 * route. The constructor builds the fields, registers them with form() in their order on screen
 * and passes the column to setContent(); applyTexts() supplies the wording. submission() gives
 * runSubmit() two steps, the request and what follows its success, and the second hands the
 * address to the next screen in the route's query.
 */
#include "features/auth/presentation/screens/register_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/ui/account_fields.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/label.h"
#include "core/ui/loading_button.h"
#include "core/ui/text_button.h"
#include "core/ui/validators.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/components/auth_shell.h"

#include <QVBoxLayout>

#include <tuple>

using l10n::t;

RegisterScreen::RegisterScreen(ProviderContainer &container, QWidget *parent)
    : AuthFormScreen(container, QStringLiteral("RegisterScreen"), "Registering", parent)
{
    QVBoxLayout *column = nullptr;
    QWidget *content = AuthShell::newColumn(column);

    _name = account_fields::name({.action = TextInputAction::next, .autofillHints = {QStringLiteral("name")}}, content);
    column->addWidget(_name);
    column->addSpacing(20);

    _email = account_fields::email({.action = TextInputAction::next, .autofillHints = {QStringLiteral("email")}},
                                   content);
    column->addWidget(_email);
    column->addSpacing(20);

    _password = account_fields::password(
        {.action = TextInputAction::next, .autofillHints = {QStringLiteral("newPassword")}}, content);
    column->addWidget(_password);
    column->addSpacing(20);

    // Takes the first password field as an argument, so _password must be created before this
    // line; until then it is null. As the last field of the form, this is the one that submits.
    _confirm = account_fields::confirmPassword(_password, {.onSubmit = [this] { submit(); }}, content);
    column->addWidget(_confirm);
    column->addSpacing(24);

    column->addWidget(makeSubmitButton(content));
    column->addSpacing(24);

    std::tie(_hasAccount, _loginLink) = addPromptLink(column, content);
    connect(_loginLink, &QAbstractButton::clicked, this, [this] { router().goNamed(routes::login); });

    form().add(_name);
    form().add(_email);
    form().add(_password);
    form().add(_confirm);
    setContent(content);
}

void RegisterScreen::applyTexts()
{
    shell()->setTitle(t("auth.registerTitle"));
    shell()->setSubtitle(t("auth.registerSubtitle"));
    _name->setTexts(t("auth.fullName"), t("auth.fullNameHint"));
    _email->setTexts(t("common.email"), t("auth.emailHint"));
    _password->setTexts(t("auth.password"), t("auth.passwordMinHint"));
    _confirm->setTexts(t("auth.confirmPassword"), t("auth.confirmPasswordHint"));
    submitButton()->setText(t("auth.register"));
    _hasAccount->setText(t("auth.hasAccount"));
    _loginLink->setText(t("auth.loginCta"));
}

// Not a coroutine itself: it builds the two lambdas and returns the task of runSubmit(). Its
// locals end at that return, while the task may still be waiting, so both lambdas are moved into
// the call.
QCoro::Task<> RegisterScreen::submission()
{
    // The confirmation is not sent; the password goes as typed.
    auto call = [this, auth = authController()] {
        return auth->registerAccount(trimWhitespace(_email->text()), trimWhitespace(_name->text()), _password->text());
    };
    auto onSuccess = [this] {
        // The field is read again here and trimmed as in the request, so an address typed with a
        // trailing space is passed on without it.
        const AppRouter::QueryParameters query{{QStringLiteral("email"), trimWhitespace(_email->text())}};
        router().goNamed(routes::verifyEmail, query);
    };
    return runSubmit(submitFrame(), std::move(call), std::move(onSuccess));
}
