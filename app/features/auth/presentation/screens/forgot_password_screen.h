#pragma once

#include "core/ui/form.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthShell;
class AuthTextField;
class EmailNotice;
class FilledButton;
class LoadingButton;
class ProviderContainer;
class TextButton;

// Asks the service to e-mail a password-reset link. After the first successful request the
// title, the subtitle and the content switch to the confirmation for good. It calls the auth
// repository directly: the request does not touch the auth state.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(ProviderContainer &container, QWidget *parent = nullptr);

    AuthShell *shell() const { return _shell; }
    bool isSent() const { return _sent; }
    bool isBusy() const { return _busy; }
    // The form's controls (gone once the confirmation shows).
    AuthTextField *emailField() const { return _email; }
    LoadingButton *sendButton() const { return _button; }
    TextButton *loginLink() const { return _loginLink; }
    // The confirmation's controls (only once it shows).
    EmailNotice *notice() const { return _notice; }
    FilledButton *backButton() const { return _back; }

private:
    QWidget *_buildForm();
    QWidget *_buildSuccess();
    void applyTexts();
    void setBusy(bool busy);
    QCoro::Task<> _submit();

    ProviderContainer &_container;
    Form _form;
    AuthShell *_shell = nullptr;
    AuthTextField *_email = nullptr;
    LoadingButton *_button = nullptr;
    TextButton *_loginLink = nullptr;
    EmailNotice *_notice = nullptr;
    FilledButton *_back = nullptr;
    QString _sentTo;  // the address of the confirmation, trimmed
    bool _busy = false;
    bool _sent = false;
};
