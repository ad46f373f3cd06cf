/*
 * Provides the shared frame of the dialogs that ask for a code: the shell, the block of code
 * field, error line and buttons, and the hooks a submission runs through. The error and the busy
 * state are kept in members as well as in the widgets, so they can be set before the block exists.
 * A derived dialog has to call addCodeBlock() before code() or the frame's validation, which read
 * the field without a null test.
 */
#include "features/profile/presentation/components/two_factor_code_dialog.h"

#include "core/localization/localization_scope.h"
#include "core/ui/loading_button.h"
#include "core/ui/modal_overlay.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/validators.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/two_factor_parts.h"

#include <QVBoxLayout>

namespace two_factor {

using l10n::t;

CodeDialog::CodeDialog(ProviderContainer &container, const QString &objectName) : _container(container)
{
    setObjectName(objectName);
    auto *layout = columnOf(this);
    _shell = new DialogShell(this);
    layout->addWidget(_shell);
}

bool CodeDialog::isShown() const
{
    // ModalOverlay::of() takes a non-const widget; the overlay is only queried here.
    const ModalOverlay *overlay = ModalOverlay::of(const_cast<CodeDialog *>(this));
    return overlay && !overlay->isClosed();
}

void CodeDialog::closeWith(bool result)
{
    if (auto *overlay = ModalOverlay::of(this))
        overlay->close(result);
}

void CodeDialog::addCodeBlock(QWidget *body, QVBoxLayout *column, std::function<void()> onPressed)
{
    _code = codeField(body);
    column->addWidget(_code);
    _errorBox = new QWidget(body);
    auto *errorColumn = columnOf(_errorBox);
    errorColumn->addSpacing(8);
    _errorLabel = new InlineError(_errorBox);
    errorColumn->addWidget(_errorLabel);
    // Starts from the stored state, so a block added during a request or after an error shows it
    // at once.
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

// An empty optional clears the line and hides its box, including the spacing above it.
void CodeDialog::setError(const std::optional<QString> &error)
{
    _error = error;
    if (_errorLabel) {
        _errorLabel->setText(error.value_or(QString()));
        _errorBox->setVisible(error.has_value());
    }
}

void CodeDialog::setSubmitting(bool submitting)
{
    _submitting = submitting;
    if (_button)
        _button->setLoading(submitting);
    if (_cancel)
        _cancel->setEnabled(!submitting);
}

// The hooks capture this, so the frame must not be run once the dialog is gone; owner names the
// dialog for that reason.
SubmitFrame CodeDialog::codeFrame(const char *fallbackKey)
{
    SubmitFrame frame;
    frame.owner = this;
    frame.isShown = [this] { return isShown(); };
    frame.validate = [this] {
        // Spaces around the code don't count towards its length, and code() trims the same way.
        // Longer input passes.
        if (trimWhitespace(_code->text()).size() >= kCodeLength)
            return true;
        setError(t("twoFactor.codeRequired"));
        return false;
    };
    frame.onStart = [this] { setError(std::nullopt); };
    frame.setBusy = [this](bool busy) { setSubmitting(busy); };
    frame.showError = [this](const QString &message) { setError(message); };
    // Translated when called, in the language of that moment. Only the pointer is captured, so the
    // key must outlive the frame, as a string literal does.
    frame.fallback = [fallbackKey] { return t(fallbackKey); };
    return frame;
}

QString CodeDialog::code() const
{
    return trimWhitespace(_code->text());
}

// Can run before the block exists: parts not yet made are skipped.
void CodeDialog::applyCodeBlockTexts(const char *buttonKey)
{
    if (_code)
        applyCodeFieldTexts(_code);
    if (_button)
        _button->setText(t(buttonKey));
    if (_cancel)
        _cancel->setText(t("common.cancel"));
}

std::shared_ptr<ProfileController> CodeDialog::controller()
{
    return _container.readShared(profileControllerProvider);
}

} // namespace two_factor
