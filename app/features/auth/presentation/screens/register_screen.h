#pragma once

#include "core/ui/form.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthShell;
class AuthTextField;
class Label;
class LoadingButton;
class ProviderContainer;
class TextButton;

// Creates an account from a full name, an e-mail address and a password typed twice, then moves
// on to the verification notice for the address. Nobody is signed in by it.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(ProviderContainer &container, QWidget *parent = nullptr);

    AuthShell *shell() const { return _shell; }
    AuthTextField *nameField() const { return _name; }
    AuthTextField *emailField() const { return _email; }
    AuthTextField *passwordField() const { return _password; }
    AuthTextField *confirmField() const { return _confirm; }
    LoadingButton *submitButton() const { return _button; }
    TextButton *loginLink() const { return _loginLink; }
    bool isBusy() const { return _busy; }

private:
    void applyTexts();
    void setBusy(bool busy);
    QCoro::Task<> _submit();
    void _showError(const QString &message);

    ProviderContainer &_container;
    Form _form;
    AuthShell *_shell = nullptr;
    AuthTextField *_name = nullptr;
    AuthTextField *_email = nullptr;
    AuthTextField *_password = nullptr;
    AuthTextField *_confirm = nullptr;
    LoadingButton *_button = nullptr;
    Label *_hasAccount = nullptr;
    TextButton *_loginLink = nullptr;
    bool _busy = false;
};
