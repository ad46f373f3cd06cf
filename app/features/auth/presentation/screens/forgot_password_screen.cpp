/*
 * Asks for an address, requests a password reset for it, then replaces the form with a notice that
 * shows the address. `_sent` separates the two states: it chooses the texts, stops further
 * validation and lets the swap happen once. It is never reset, so the way on from the notice is
 * back to sign-in.
 */
#include "features/auth/presentation/screens/forgot_password_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "core/ui/account_fields.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/filled_button.h"
#include "core/ui/loading_button.h"
#include "core/ui/text_button.h"
#include "core/ui/validators.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "features/auth/presentation/components/email_notice.h"

#include <QVBoxLayout>

using l10n::t;

ForgotPasswordScreen::ForgotPasswordScreen(ProviderContainer &container, QWidget *parent)
    : AuthFormScreen(container, QStringLiteral("ForgotPasswordScreen"), "Requesting a password reset", parent)
{
    // The form's widgets must exist first, since applying the texts dereferences them.
    setContent(_buildForm());
}

QWidget *ForgotPasswordScreen::_buildForm()
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = AuthShell::newColumn(layout);

    _email = account_fields::email({.onSubmit = [this] { submit(); }, .autofillHints = {QStringLiteral("email")}},
                                   content);
    layout->addWidget(_email);
    layout->addSpacing(24);

    layout->addWidget(makeSubmitButton(content));
    layout->addSpacing(16);

    _loginLink = new TextButton(QString(), content);
    connect(_loginLink, &QAbstractButton::clicked, this, [this] { router().goNamed(routes::login); });
    layout->addWidget(_loginLink);

    // Has to happen before setContent(), which chains the fields it finds in the form.
    form().add(_email);
    return content;
}

QWidget *ForgotPasswordScreen::_buildSuccess()
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = AuthShell::newColumn(layout);

    // Takes the address from `_sentTo` because the field it was typed in is already given up.
    _notice = new EmailNotice(icons::markEmailRead, _sentTo, content);
    layout->addWidget(_notice);
    layout->addSpacing(24);

    _back = new FilledButton(QString(), content);
    connect(_back, &QAbstractButton::clicked, this, [this] { router().goNamed(routes::login); });
    layout->addWidget(_back);
    return content;
}

void ForgotPasswordScreen::applyTexts()
{
    shell()->setTitle(t(_sent ? "forgot.sentTitle" : "forgot.title"));
    shell()->setSubtitle(t(_sent ? "forgot.sentSubtitle" : "forgot.subtitle"));
    // Once sent, the field, the link and the submit button are null, so the form's lines below
    // must not be reached.
    if (_sent) {
        _back->setText(t("auth.loginBack"));
        return;
    }
    _email->setTexts(t("common.email"), t("auth.emailHint"));
    submitButton()->setText(t("forgot.send"));
    _loginLink->setText(t("auth.loginBack"));
}

QCoro::Task<> ForgotPasswordScreen::submission()
{
    SubmitFrame frame = submitFrame();
    // Enter may still reach a form that is on its way out after a success.
    frame.validate = [this] { return !_sent && form().validate(); };
    // The field is read when the call runs, not here. Validation has refused by then if `_sent` is
    // set, so `_email` is not null.
    auto call = [this, auth = authController()] { return auth->forgotPassword(trimWhitespace(_email->text())); };
    auto onSuccess = [this] {
        // Should two submissions both succeed, the second would read the null `_email` without
        // this.
        if (_sent)
            return;
        _sent = true;
        // Must come before `_email` is cleared and before _buildSuccess() reads it.
        _sentTo = trimWhitespace(_email->text());
        _email = nullptr;
        _loginLink = nullptr;
        // The pointers into the form go before setChild() schedules its widgets for deletion.
        dropForm();
        shell()->setChild(_buildSuccess());
        // The new button starts without text, and no language change is there to fill it.
        applyTexts();
    };
    // This method is not a coroutine itself and its locals end here, so the frame and both lambdas
    // are moved into the task.
    return runSubmit(std::move(frame), std::move(call), std::move(onSuccess));
}
