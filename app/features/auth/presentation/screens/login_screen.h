#pragma once

#include "features/auth/presentation/screens/auth_form_screen.h"

class AuthTextField;
class Label;
class ProviderContainer;
class TextButton;

// Sign-in with an e-mail address and a password. After a successful sign-in the auth status
// changes and the router moves on; the screen itself never navigates there.
class LoginScreen : public AuthFormScreen {
    Q_OBJECT
public:
    explicit LoginScreen(ProviderContainer &container, QWidget *parent = nullptr);

    AuthTextField *emailField() const { return _email; }
    AuthTextField *passwordField() const { return _password; }
    TextButton *forgotPasswordLink() const { return _forgot; }
    TextButton *registerLink() const { return _registerLink; }

private:
    void applyTexts() override;
    QCoro::Task<> submission() override;

    AuthTextField *_email = nullptr;
    AuthTextField *_password = nullptr;
    TextButton *_forgot = nullptr;
    Label *_noAccount = nullptr;
    TextButton *_registerLink = nullptr;
};
