#pragma once

#include "features/auth/presentation/screens/auth_form_screen.h"

class AuthTextField;
class EmailNotice;
class FilledButton;
class ProviderContainer;
class TextButton;

// Asks the service to e-mail a password-reset link. After the first successful request the
// title, the subtitle and the content switch to the confirmation for good. It calls the auth
// repository directly: the request does not touch the auth state.
class ForgotPasswordScreen : public AuthFormScreen {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(ProviderContainer &container, QWidget *parent = nullptr);

    bool isSent() const { return _sent; }
    // The form's controls (gone once the confirmation shows).
    AuthTextField *emailField() const { return _email; }
    LoadingButton *sendButton() const { return submitButton(); }
    TextButton *loginLink() const { return _loginLink; }
    // The confirmation's controls (only once it shows).
    EmailNotice *notice() const { return _notice; }
    FilledButton *backButton() const { return _back; }

private:
    QWidget *_buildForm();
    QWidget *_buildSuccess();
    void applyTexts() override;
    QCoro::Task<> submission() override;

    AuthTextField *_email = nullptr;
    TextButton *_loginLink = nullptr;
    EmailNotice *_notice = nullptr;
    FilledButton *_back = nullptr;
    QString _sentTo;  // the address of the confirmation, trimmed
    bool _sent = false;
};
