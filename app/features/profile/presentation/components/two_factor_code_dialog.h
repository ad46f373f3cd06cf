#pragma once

#include "core/ui/submit_frame.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LoadingButton;
class ProfileController;
class ProviderContainer;
class QVBoxLayout;
class TextButton;
class TextField;

namespace two_factor {

class DialogShell;
class InlineError;

// What both two-factor dialogs share: the shell, the code field with its error and the two
// buttons, and the submission scheme around the code.
class CodeDialog : public QWidget {
protected:
    CodeDialog(ProviderContainer &container, const QString &objectName);

    bool isShown() const;
    void closeWith(bool result);

    // The code block of a body: the field, the error while there is one, the main button and
    // cancel. `onPressed` runs the main action.
    void addCodeBlock(QWidget *body, QVBoxLayout *column, std::function<void()> onPressed);
    void setError(const std::optional<QString> &error);
    void setSubmitting(bool submitting);
    // The code, trimmed; fewer than six characters stop here with "twoFactor.codeRequired".
    SubmitFrame codeFrame(const char *fallbackKey);
    QString code() const;
    void applyCodeBlockTexts(const char *buttonKey);
    std::shared_ptr<ProfileController> controller();

    ProviderContainer &_container;
    QPointer<DialogShell> _shell;  // the set-up dialog replaces it with the recovery codes
    std::optional<QString> _error;
    bool _submitting = false;
    QPointer<TextField> _code;
    QPointer<QWidget> _errorBox;
    QPointer<InlineError> _errorLabel;
    QPointer<LoadingButton> _button;
    QPointer<TextButton> _cancel;
};

} // namespace two_factor
