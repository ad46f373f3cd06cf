#pragma once

#include "core/ui/icon.h"

#include <QWidget>

class AuthShell;
class FilledButton;
class Label;
class ProviderContainer;
class TextButton;

// The notice box of the sign-up and recovery confirmations: a brand-tinted rounded box with an
// envelope icon and an address in semi-bold. The colours are the brand's, the same in both themes.
class EmailNotice : public QWidget {
    Q_OBJECT
public:
    EmailNotice(Icon icon, const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    Icon icon() const { return _icon; }

    static constexpr int kRadius = 12;
    static constexpr int kPadding = 20;
    static constexpr int kGap = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
    Label *_text = nullptr;
};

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
