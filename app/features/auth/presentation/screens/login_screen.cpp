/*
 * Lays out the sign-in form and turns its input into a login call. The constructor creates the
 * controls, registers both fields with form() and hands the finished column to setContent();
 * applyTexts() supplies the wording. submission() only describes the request and leaves running it
 * to runSubmit().
 */
#include "features/auth/presentation/screens/login_screen.h"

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

LoginScreen::LoginScreen(ProviderContainer &container, QWidget *parent)
    : AuthFormScreen(container, QStringLiteral("LoginScreen"), "Signing in", parent)
{
    QVBoxLayout *column = nullptr;
    QWidget *content = AuthShell::newColumn(column);

    _email = account_fields::email({.action = TextInputAction::next, .autofillHints = {QStringLiteral("email")}},
                                   content);
    column->addWidget(_email);
    column->addSpacing(20);

    // The last field submits the form from its own action, while the e-mail field above carries
    // the next action instead.
    _password = account_fields::password(
        {.onSubmit = [this] { submit(); }, .autofillHints = {QStringLiteral("password")}}, content);
    column->addWidget(_password);

    _forgot = new TextButton(QString(), content);
    connect(_forgot, &QAbstractButton::clicked, this,
            [this] { router().pushNamed(routes::forgotPassword); });
    column->addWidget(_forgot, 0, Qt::AlignRight);
    column->addSpacing(8);

    column->addWidget(makeSubmitButton(content));
    column->addSpacing(24);

    // The pair is unpacked straight into the members: applyTexts() needs both later, and the link
    // still has to be connected.
    std::tie(_noAccount, _registerLink) = addPromptLink(column, content);
    connect(_registerLink, &QAbstractButton::clicked, this,
            [this] { router().pushNamed(routes::registration); });

    form().add(_email);
    form().add(_password);
    setContent(content);
}

void LoginScreen::applyTexts()
{
    shell()->setTitle(t("auth.loginTitle"));
    shell()->setSubtitle(t("auth.loginSubtitle"));
    _email->setTexts(t("common.email"), t("auth.emailHint"));
    _password->setTexts(t("auth.password"), t("auth.passwordBullets"));
    _forgot->setText(t("auth.forgotPassword"));
    submitButton()->setText(t("auth.login"));
    _noAccount->setText(t("auth.noAccount"));
    _registerLink->setText(t("auth.registerCta"));
}

// The lambda keeps its own copy of what authController() returned and reads the fields when it
// runs, not when it is made. The e-mail is trimmed because stray spaces are no part of it; the
// password goes as typed, since a space may belong to it.
QCoro::Task<> LoginScreen::submission()
{
    return runSubmit(submitFrame(), [this, auth = authController()] {
        return auth->login(trimWhitespace(_email->text()), _password->text());
    });
}
