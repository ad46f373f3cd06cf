#pragma once

#include "core/ui/form.h"
#include "core/ui/submit_frame.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

class AppRouter;
class AuthController;
class AuthShell;
class Label;
class LoadingButton;
class ProviderContainer;
class QVBoxLayout;
class TextButton;

// What the sign-in, registration and recovery screens share: the shell around their column, the
// texts applied now and on every language change, one form with its submit button, and the
// submission. Submitting checks the fields, moves the focus off them onto the screen (the
// keyboard still reaches it), shows the button's spinner while the call runs, and shows a failure
// in the shell's message bar.
//
// A screen builds its column (AuthShell::newColumn, its fields added to form(),
// makeSubmitButton()), hands it to setContent() at the end of its constructor, and implements
// applyTexts() and submission().
class AuthFormScreen : public QWidget {
    Q_OBJECT
public:
    AuthShell *shell() const { return _shell; }
    // Null once the form is gone (dropForm()).
    LoadingButton *submitButton() const { return _button; }
    bool isBusy() const { return _busy; }

protected:
    // `submitTask` names the submission in the log should it fail unexpectedly.
    AuthFormScreen(ProviderContainer &container, const QString &objectName, const char *submitTask,
                   QWidget *parent);

    virtual void applyTexts() = 0;
    // Usually `return runSubmit(submitFrame(), call, onSuccess);`.
    virtual QCoro::Task<> submission() = 0;

    // The shell around `content`; chains Enter through the form's fields, then applies the texts.
    void setContent(QWidget *content);
    // The form's button, in `parent`: pressing it submits.
    LoadingButton *makeSubmitButton(QWidget *parent);
    // A centred line under the form: a prompt, then the link it offers.
    std::pair<Label *, TextButton *> addPromptLink(QVBoxLayout *column, QWidget *parent);
    // Starts the submission (the button, Enter in the last field).
    void submit();
    // The frame's hooks for this screen's form.
    SubmitFrame submitFrame();
    // The form was replaced for good: no fields to check, no button.
    void dropForm();

    Form &form() { return _form; }
    AppRouter &router() const;
    // Taken when the submission starts: the frame holds the controller until the call has ended.
    std::shared_ptr<AuthController> authController() const;

private:
    void setBusy(bool busy);

    ProviderContainer &_container;
    const char *_submitTask;
    Form _form;
    AuthShell *_shell = nullptr;
    LoadingButton *_button = nullptr;
    bool _busy = false;
};
