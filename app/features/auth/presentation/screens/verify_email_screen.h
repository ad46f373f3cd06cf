#pragma once

#include "features/auth/presentation/components/email_notice.h"

#include <QWidget>

class AuthShell;
class FilledButton;
class ProviderContainer;
class TextButton;

// The notice that a confirmation e-mail was sent to `email`, with the way back to sign-in.
// "verify.resend" only shows a message: the service resends nothing on request.
class VerifyEmailScreen : public QWidget {
    Q_OBJECT
public:
    VerifyEmailScreen(QString email, ProviderContainer &container, QWidget *parent = nullptr);

    QString email() const { return _emailText; }
    AuthShell *shell() const { return _shell; }
    EmailNotice *notice() const { return _notice; }
    FilledButton *continueButton() const { return _continue; }
    TextButton *resendButton() const { return _resend; }

private:
    void applyTexts();

    ProviderContainer &_container;
    QString _emailText;
    AuthShell *_shell = nullptr;
    EmailNotice *_notice = nullptr;
    FilledButton *_continue = nullptr;
    TextButton *_resend = nullptr;
};
