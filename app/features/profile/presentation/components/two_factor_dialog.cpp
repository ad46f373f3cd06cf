/*
 * Runs the modal dialogs that turn two-factor authentication on and off. Set-up moves through
 * several bodies: a spinner while a secret is requested, then the QR code with key and code field
 * or an error with cancel, and last the recovery codes. Switching off has one body around the same
 * code field. Both send the code through runSubmit with the frame from codeFrame, which ties
 * validation, busy state and errors to the shared widgets. The outcome leaves through the
 * overlay's close and arrives in the task the caller awaits.
 */
#include "features/profile/presentation/components/two_factor_dialog.h"

#include "core/localization/localization_scope.h"
#include "core/state/task_runner.h"
#include "core/theme/fixed_colors.h"
#include "core/ui/card.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog.h"
#include "core/ui/qr_code.h"
#include "core/ui/submit_frame.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/validators.h"
#include "core/ui/loading_button.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/two_factor_parts.h"

#include <QPointer>
#include <QVBoxLayout>

// The record the server hands out; inside the unnamed namespace below, `TwoFactorSetup` is the
// set-up dialog.
using SetupRecord = TwoFactorSetup;

namespace {

using l10n::t;
using namespace two_factor;

// What both dialogs share: the shell, the code field with its error and the two buttons, and
// the submission scheme around the code.
class CodeDialog : public QWidget {
protected:
    // The shell goes in first and has no body yet: the derived constructors fill it through
    // _shell->setBody.
    CodeDialog(ProviderContainer &container, const QString &objectName) : _container(container)
    {
        setObjectName(objectName);
        auto *layout = columnOf(this);
        _shell = new DialogShell(this);
        layout->addWidget(_shell);
    }

    // No overlay counts as not shown, and so does one that is already closed. The submission
    // frames ask this through their isShown hook.
    bool isShown() const
    {
        const ModalOverlay *overlay = ModalOverlay::of(const_cast<CodeDialog *>(this));
        return overlay && !overlay->isClosed();
    }

    // The value becomes the result of the task from Dialog::open: false from the cancel buttons,
    // true after a successful switch-off. Without an overlay the call does nothing.
    void closeWith(bool result)
    {
        if (auto *overlay = ModalOverlay::of(this))
            overlay->close(result);
    }

    // The code block of a body: the field, the error while there is one, the main button and
    // cancel. `onPressed` runs the main action.
    void addCodeBlock(QWidget *body, QVBoxLayout *column, std::function<void()> onPressed)
    {
        _code = codeField(body);
        column->addWidget(_code);
        // The 8 px gap lives inside the box with the label, so hiding the box removes the gap too:
        // 20 px lie between field and button without an error, 8 px plus the label plus 20 px with
        // one.
        _errorBox = new QWidget(body);
        auto *errorColumn = columnOf(_errorBox);
        errorColumn->addSpacing(8);
        _errorLabel = new InlineError(_errorBox);
        errorColumn->addWidget(_errorLabel);
        // Takes over the state held in _error, just as the buttons below take over _submitting, so
        // the block matches whatever was set before it was built.
        _errorBox->setVisible(_error.has_value());
        _errorLabel->setText(_error.value_or(QString()));
        column->addWidget(_errorBox);
        column->addSpacing(20);
        _button = new LoadingButton(QString(), std::move(onPressed), _submitting, body);
        _button->setObjectName(QStringLiteral("SubmitButton"));
        column->addWidget(_button);
        column->addSpacing(8);
        _cancel = new TextButton(QString(), body);
        _cancel->setObjectName(QStringLiteral("CancelButton"));
        _cancel->setEnabled(!_submitting);
        column->addWidget(_cancel);
        connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    }

    // The value is kept even while no label exists, because _buildFailed and addCodeBlock read it
    // later. The label is a child of the box, so a living label means the box is there as well.
    void setError(const std::optional<QString> &error)
    {
        _error = error;
        if (_errorLabel) {
            _errorLabel->setText(error.value_or(QString()));
            _errorBox->setVisible(error.has_value());
        }
    }

    // Cancel is locked while a request runs. Either button may be missing: after a successful
    // set-up the shell holding both is deleted, and its QPointers turn null by themselves.
    void setSubmitting(bool submitting)
    {
        _submitting = submitting;
        if (_button)
            _button->setLoading(submitting);
        if (_cancel)
            _cancel->setEnabled(!submitting);
    }

    // The code, trimmed; fewer than six characters stop here with "twoFactor.codeRequired".
    SubmitFrame codeFrame(const char *fallbackKey)
    {
        SubmitFrame frame;
        frame.owner = this;
        frame.isShown = [this] { return isShown(); };
        frame.validate = [this] {
            // Counts after trimming: "123456" passes, while " 12345" fills the field but leaves
            // five characters and stops here, before anything is sent.
            if (trimWhitespace(_code->text()).size() >= kCodeLength)
                return true;
            setError(t("twoFactor.codeRequired"));
            return false;
        };
        frame.onStart = [this] { setError(std::nullopt); };
        frame.setBusy = [this](bool busy) { setSubmitting(busy); };
        frame.showError = [this](const QString &message) { setError(message); };
        // Only the pointer is captured and it is read when a fallback is needed, so the key must
        // outlive the submission; the callers pass string literals. Translating this late also
        // uses the language of that moment.
        frame.fallback = [fallbackKey] { return t(fallbackKey); };
        return frame;
    }

    // Needs a living code field. It trims just as the validation does, so the text that was
    // checked is the text that is sent.
    QString code() const { return trimWhitespace(_code->text()); }

    // Skips whatever the current body lacks: the failure body of the set-up has a cancel button
    // but neither field nor main button.
    void applyCodeBlockTexts(const char *buttonKey)
    {
        if (_code)
            applyCodeFieldTexts(_code);
        if (_button)
            _button->setText(t(buttonKey));
        if (_cancel)
            _cancel->setText(t("common.cancel"));
    }

    std::shared_ptr<ProfileController> controller() { return _container.readShared(profileControllerProvider); }

    ProviderContainer &_container;
    QPointer<DialogShell> _shell;  // the set-up dialog replaces it with the recovery codes
    // Empty while there is nothing to report. In the set-up it also carries the message of a
    // failed first request to _buildFailed.
    std::optional<QString> _error;
    bool _submitting = false;
    QPointer<TextField> _code;
    QPointer<QWidget> _errorBox;
    QPointer<InlineError> _errorLabel;
    QPointer<LoadingButton> _button;
    QPointer<TextButton> _cancel;
};

// Set-up: loading, then the error with cancel or the set-up view, then the recovery codes.
class TwoFactorSetup : public CodeDialog {
public:
    explicit TwoFactorSetup(ProviderContainer &container) : CodeDialog(container, QStringLiteral("TwoFactorSetup"))
    {
        _buildLoading();
        followLocalizations(this, [this] { applyTexts(); });
    }

    // Call it once the dialog is open: the frame in _load asks isShown, which needs an overlay
    // around the dialog.
    void start() { launchTask(_load(), "Starting the two-factor set-up"); }

private:
    // Runs on a language change and after a new body is built, so it can meet any phase; the null
    // checks pick out the widgets of the current one.
    void applyTexts()
    {
        if (!_shell) {
            // The recovery codes translate themselves; the dialog's name follows them.
            ModalOverlay::setTitle(this, t("twoFactor.recoveryTitle"));
            return;
        }
        _shell->setTitle(t("twoFactor.title"));
        ModalOverlay::setTitle(this, t("twoFactor.title"));
        if (_info)
            _info->setText(t("twoFactor.setupInfo"));
        if (_keyRow)
            _keyRow->applyTexts();
        // Only the generic text is translated again. A message held in _error came ready-made and
        // stays as it was shown.
        if (_failure && !_error)
            _failure->setText(t("twoFactor.unknownError"));
        applyCodeBlockTexts("twoFactor.enable");
    }

    void _buildLoading()
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        column->addSpacing(32);
        auto *spinner = new CircularProgressIndicator(body);
        spinner->setObjectName(QStringLiteral("Loading"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(32);
        _shell->setBody(body);
    }

    // Takes the place of the spinner when no secret arrived. _cancel is filled here by hand
    // because addCodeBlock, which normally creates it, is not used.
    void _buildFailed()
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        _failure = new InlineError(body);
        _failure->setText(_error.value_or(t("twoFactor.unknownError")));
        column->addWidget(_failure);
        column->addSpacing(16);
        _cancel = new TextButton(QString(), body);
        _cancel->setObjectName(QStringLiteral("CancelButton"));
        column->addWidget(_cancel);
        connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
        _shell->setBody(body);
        applyTexts();
        ModalOverlay::focusWhenShown(_cancel);
    }

    // Needs _setup to hold a value, since the QR code and the key row are built from it.
    void _buildSetup()
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        _info = new Label(QString(), LabelStyle::secondary(TextRole::bodySmall), body);
        _info->setWordWrap(true);
        column->addWidget(_info);
        column->addSpacing(16);

        // White in both themes, so that scanners read it.
        auto *box = new Card(body, [](const AppTheme &theme) {
            return CardStyle{fixed_colors::scannerWhite(), 12, {theme.palette.border, 1}};
        });
        box->setObjectName(QStringLiteral("QrBox"));
        auto *boxLayout = columnOf(box);
        boxLayout->setContentsMargins(12, 12, 12, 12);
        auto *qr = new QrCode(_setup->otpauthUri, box);
        qr->setObjectName(QStringLiteral("QrCode"));
        boxLayout->addWidget(qr);
        column->addWidget(box, 0, Qt::AlignHCenter);
        column->addSpacing(16);

        _keyRow = new SecretKeyRow(_setup->secret, body);
        column->addWidget(_keyRow);
        column->addSpacing(16);

        // Runs before applyTexts because the labels and buttons are created without text and get
        // it there. The focus request comes last, when the field is already part of the shell.
        addCodeBlock(body, column, [this] { launchTask(_verify(), "Turning two-factor authentication on"); });
        _shell->setBody(body);
        applyTexts();
        ModalOverlay::focusWhenShown(_code);
    }

    // The view brings its own shell, so it joins the dialog's layout beside the old one instead of
    // becoming its body. Its done button closes the overlay with true, which completes the set-up.
    void _buildRecovery()
    {
        auto *view = new RecoveryCodesView(*_recoveryCodes, this);
        // Reads the title from the view, so the name of the overlay and the visible heading are
        // the same text.
        ModalOverlay::setTitle(this, view->title()->text());
        layout()->addWidget(view);
        view->show();
        // Into the new view before the set-up view goes: hiding a view that holds the focus would
        // pass it through that view's other controls first, each announced on its way.
        ModalOverlay::focusWhenShown(view->firstControl());
        // Hidden at once, deleted later, because the submission that led here began at a button
        // inside this shell. After the deletion _shell is null, which is how applyTexts recognises
        // the recovery phase.
        _shell->hide();
        _shell->deleteLater();
    }

    // Asks for a new secret; a dialog closed meanwhile takes nothing of the outcome.
    QCoro::Task<> _load()
    {
        SubmitFrame frame;
        frame.owner = this;
        frame.isShown = [this] { return isShown(); };
        frame.setBusy = [this](bool busy) {
            _loading = busy;
            // The end of the busy state picks the next body, so the outcome must be stored by
            // then: _setup by onSuccess, or _error by showError. With neither, the failure body
            // shows its generic text.
            if (!busy)
                _setup ? _buildSetup() : _buildFailed();
        };
        frame.showError = [this](const QString &message) { _error = message; };
        frame.fallback = [] { return t("twoFactor.setupStartError"); };
        // The lambda holds a shared pointer, so the controller lives at least as long as the call
        // that uses it.
        auto call = [profile = controller()] { return profile->beginTwoFactorSetup(); };
        auto onSuccess = [this](SetupRecord setup) { _setup = std::move(setup); };
        return runSubmit(std::move(frame), std::move(call), std::move(onSuccess));
    }

    // Turns the feature on with the typed code. On a failure the set-up view stays with the error
    // under the field, so another code can be tried for the same secret.
    QCoro::Task<> _verify()
    {
        auto call = [this, profile = controller()] { return profile->enableTwoFactor(code()); };
        auto onSuccess = [this](QStringList codes) {
            _recoveryCodes = std::move(codes);
            _buildRecovery();
        };
        return runSubmit(codeFrame("twoFactor.verifyError"), std::move(call), std::move(onSuccess));
    }

    bool _loading = true;
    // Empty until the first request succeeds; its presence decides between the set-up body and the
    // failure body.
    std::optional<SetupRecord> _setup;
    std::optional<QStringList> _recoveryCodes;
    QPointer<Label> _info;
    QPointer<SecretKeyRow> _keyRow;
    QPointer<InlineError> _failure;
};

// Switch-off: a current code (or a recovery code: whatever six characters are typed are sent).
class TwoFactorDisable : public CodeDialog {
public:
    // The single body is built whole here, and the texts are wired up last because applyTexts uses
    // _info without a null check.
    explicit TwoFactorDisable(ProviderContainer &container) : CodeDialog(container, QStringLiteral("TwoFactorDisable"))
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        _info = new Label(QString(), LabelStyle::secondary(TextRole::bodySmall), body);
        _info->setWordWrap(true);
        column->addWidget(_info);
        column->addSpacing(16);
        addCodeBlock(body, column, [this] { launchTask(_submit(), "Turning two-factor authentication off"); });
        _shell->setBody(body);
        ModalOverlay::focusWhenShown(_code);
        followLocalizations(this, [this] { applyTexts(); });
    }

private:
    void applyTexts()
    {
        _shell->setTitle(t("twoFactor.disableTitle"));
        ModalOverlay::setTitle(this, t("twoFactor.disableTitle"));
        _info->setText(t("twoFactor.disableInfo"));
        applyCodeBlockTexts("twoFactor.disable");
    }

    // A failure leaves the dialog open with its error; only success closes it, with true.
    QCoro::Task<> _submit()
    {
        auto call = [this, profile = controller()] { return profile->disableTwoFactor(code()); };
        return runSubmit(codeFrame("twoFactor.disableError"), std::move(call), [this] { closeWith(true); });
    }

    Label *_info = nullptr;
};

// Outside this namespace `TwoFactorSetup` names the record.
using SetupDialog = TwoFactorSetup;

} // namespace

// Not a coroutine itself: it starts the dialog's own request and hands the open dialog's task
// straight to the caller.
QCoro::Task<std::optional<bool>> showTwoFactorSetupDialog(QWidget *context, ProviderContainer &container)
{
    auto *dialog = new SetupDialog(container);
    // Only its buttons close it: not a click outside, not Escape.
    auto result = Dialog::open<bool>(context, dialog, false, dialogStyle);
    // After the opening, so that the request finds the dialog inside its overlay.
    dialog->start();
    return result;
}

// Passing true allows dismissal by other means than the buttons; the result is then empty, neither
// true nor false.
QCoro::Task<std::optional<bool>> showTwoFactorDisableDialog(QWidget *context, ProviderContainer &container)
{
    return Dialog::open<bool>(context, new TwoFactorDisable(container), true, dialogStyle);
}
