#pragma once

#include "core/animation/animation.h"
#include "core/ui/icon.h"
#include "core/theme/styles.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton;
class Label;
class QLineEdit;

// What kind of text a field takes (tells the platform's input method).
enum class KeyboardType { text, emailAddress };
// What Enter does when the field has no onSubmitted: move on to the next field, or nothing.
enum class TextInputAction { unspecified, next, done };

// The outlined Material text input: a filled, rounded box with an optional leading icon, the
// hint while empty, an optional trailing action, and an error message under the box. The
// outline follows the state: `border` at rest, `focusedBorder` while focused, `errorBorder` /
// `focusedErrorBorder` while an error is shown. Validation runs only on validate() (a form's
// submission), never while typing.
class TextField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString &)>;

    explicit TextField(QWidget *parent = nullptr, StyleFn<TextFieldStyle> style = {});
    ~TextField() override;

    QLineEdit *lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);

    void setHint(const QString &hint);
    QString hint() const;
    void setLeadingIcon(Icon icon);
    Icon leadingIcon() const { return _leading; }
    // A round button at the end of the box (e.g. the visibility toggle); replaces an earlier one.
    IconButton *setTrailingAction(Icon icon, const QString &tooltip, std::function<void()> onPressed);
    IconButton *trailingButton() const { return _trailing; }

    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return _keyboard; }
    // Hidden text (bullets), kept out of input-method learning.
    void setObscured(bool obscured);
    bool isObscured() const { return _obscured; }
    void setTextInputAction(TextInputAction action) { _action = action; }
    TextInputAction textInputAction() const { return _action; }
    void setAutofillHints(const QStringList &hints);
    QStringList autofillHints() const;

    void setValidator(Validator validator) { _validator = std::move(validator); }
    // Enter in the field runs this (and then nothing else).
    void setOnSubmitted(std::function<void(const QString &)> onSubmitted) { _onSubmitted = std::move(onSubmitted); }
    // Where Enter moves the focus for TextInputAction::next; without it, the next text field
    // in the focus chain.
    void setNextFocus(QWidget *next) { _next = next; }

    // Runs the validator on the current text, shows or clears its message; true when valid.
    bool validate();
    void setErrorText(const std::optional<QString> &error);
    std::optional<QString> errorText() const { return _error; }

    TextFieldStyle fieldStyle() const;
    void setStyleFn(StyleFn<TextFieldStyle> style);
    // The outline the current state calls for, and the one painted now (they differ only while
    // the outline animates between states).
    BorderSide targetBorder() const;
    BorderSide paintedBorder() const;
    bool isFocusedForEditing() const;

Q_SIGNALS:
    void textChanged(const QString &text);
    void submitted(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Box;
    class Edit;
    friend class Box;
    friend class Edit;

    void restyle();
    QPalette editPalette() const;
    void onReturn();
    void stateChanged();
    void updateInputHints();
    int boxHeight() const;

    StyleFn<TextFieldStyle> _style;
    Box *_box = nullptr;
    QLineEdit *_edit = nullptr;
    Label *_errorLabel = nullptr;
    IconButton *_trailing = nullptr;
    Icon _leading;
    KeyboardType _keyboard = KeyboardType::text;
    bool _obscured = false;
    TextInputAction _action = TextInputAction::unspecified;
    Validator _validator;
    std::function<void(const QString &)> _onSubmitted;
    QPointer<QWidget> _next;
    std::optional<QString> _error;
    BorderSide _fromBorder;
    Animation _borderAnimation{this};
};
