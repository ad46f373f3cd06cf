/*
 * Carries a form screen from construction to submission. The derived constructor fills the form
 * and makes the button, then setContent() wraps them in the shell. A press goes through submit()
 * to the derived submission(), which can pass on the hooks of submitFrame(); these act on the
 * form, the button and the message bar.
 */
#include "features/auth/presentation/screens/auth_form_screen.h"

#include "core/localization/localization_scope.h"
#include "core/router/app_router.h"
#include "core/state/task_runner.h"
#include "core/ui/label.h"
#include "core/ui/loading_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/text_button.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/components/auth_shell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Keeps the pointer `submitTask`, not its text, so it must outlive the screen as a string literal
// does; so must `container`.
AuthFormScreen::AuthFormScreen(ProviderContainer &container, const QString &objectName, const char *submitTask,
                               QWidget *parent)
    : QWidget(parent), _container(container), _submitTask(submitTask)
{
    setObjectName(objectName);
}

void AuthFormScreen::setContent(QWidget *content)
{
    // The fields must be in the form by now to be chained.
    _form.chainFocus();
    _shell = AuthShell::fill(this, content);
    // Needs the shell, which applyTexts() writes to. That virtual call reaches the derived
    // override because the derived constructor is already in its body.
    followLocalizations(this, [this] { applyTexts(); });
}

LoadingButton *AuthFormScreen::makeSubmitButton(QWidget *parent)
{
    _button = new LoadingButton(QString(), [this] { submit(); }, false, parent);
    return _button;
}

std::pair<Label *, TextButton *> AuthFormScreen::addPromptLink(QVBoxLayout *column, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    auto *prompt = new Label(QString(), LabelStyle::secondary(), parent);
    row->addWidget(prompt);
    auto *link = new TextButton(QString(), parent);
    row->addWidget(link);
    row->addStretch();
    column->addLayout(row);
    return {prompt, link};
}

void AuthFormScreen::submit()
{
    launchTask(submission(), _submitTask);
}

SubmitFrame AuthFormScreen::submitFrame()
{
    SubmitFrame frame;
    frame.owner = this;
    // Reads `_form` when called, so after dropForm() it checks an empty form.
    frame.validate = [this] { return _form.validate(); };
    // The focus leaves the fields but stays on the screen, so the keyboard still reaches it.
    frame.onStart = [this] { setFocus(Qt::OtherFocusReason); };
    frame.setBusy = [this](bool busy) { setBusy(busy); };
    frame.showError = [this](const QString &message) { _shell->messageBars()->showReplacing(message); };
    return frame;
}

void AuthFormScreen::dropForm()
{
    // Forgets the widgets without deleting them; replacing the content does that. A later
    // setBusy() then finds no button and only updates the flag.
    _form = Form();
    _button = nullptr;
}

AppRouter &AuthFormScreen::router() const
{
    return _container.read(routerProvider);
}

std::shared_ptr<AuthController> AuthFormScreen::authController() const
{
    return _container.readShared(authControllerProvider);
}

void AuthFormScreen::setBusy(bool busy)
{
    _busy = busy;
    if (_button)
        _button->setLoading(busy);
}
