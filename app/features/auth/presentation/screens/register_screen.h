#pragma once

#include "features/auth/presentation/screens/auth_form_screen.h"

class AuthTextField;
class Label;
class ProviderContainer;
class TextButton;

// Creates an account from a full name, an e-mail address and a password typed twice, then moves
// on to the verification notice for the address. Nobody is signed in by it.
class RegisterScreen : public AuthFormScreen {
    Q_OBJECT
public:
    explicit RegisterScreen(ProviderContainer &container, QWidget *parent = nullptr);

    AuthTextField *nameField() const { return _name; }
    AuthTextField *emailField() const { return _email; }
    AuthTextField *passwordField() const { return _password; }
    AuthTextField *confirmField() const { return _confirm; }
    TextButton *loginLink() const { return _loginLink; }

private:
    void applyTexts() override;
    QCoro::Task<> submission() override;

    AuthTextField *_name = nullptr;
    AuthTextField *_email = nullptr;
    AuthTextField *_password = nullptr;
    AuthTextField *_confirm = nullptr;
    Label *_hasAccount = nullptr;
    TextButton *_loginLink = nullptr;
};
