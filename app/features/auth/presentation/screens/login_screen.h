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

// Sign-in with an e-mail address and a password. After a successful sign-in the auth status
// changes and the router moves on; the screen itself never navigates there.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(ProviderContainer &container, QWidget *parent = nullptr);

    AuthShell *shell() const { return _shell; }
    AuthTextField *emailField() const { return _email; }
    AuthTextField *passwordField() const { return _password; }
    LoadingButton *submitButton() const { return _button; }
    TextButton *forgotPasswordLink() const { return _forgot; }
    TextButton *registerLink() const { return _registerLink; }
    bool isBusy() const { return _busy; }

private:
    void applyTexts();
    void setBusy(bool busy);
    QCoro::Task<> _submit();
    void _showError(const QString &message);

    ProviderContainer &_container;
    Form _form;
    AuthShell *_shell = nullptr;
    AuthTextField *_email = nullptr;
    AuthTextField *_password = nullptr;
    TextButton *_forgot = nullptr;
    LoadingButton *_button = nullptr;
    Label *_noAccount = nullptr;
    TextButton *_registerLink = nullptr;
    bool _busy = false;
};
