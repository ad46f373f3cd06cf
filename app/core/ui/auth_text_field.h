#pragma once

#include "core/ui/icon.h"
#include "core/ui/text_field.h"

#include <QStringList>
#include <QWidget>

class Label;
class QLineEdit;

// A captioned text input of the sign-in screens, the profile sheets and the two-factor dialogs:
// the label above, then the outlined field with its leading icon, hint, optional visibility
// toggle for secret text, validator and Enter action. The text stays in the field; the caller
// reads it at submission.
class AuthTextField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString label;
        Icon icon;
        QString hint;                                        // empty: no hint
        KeyboardType keyboardType = KeyboardType::text;
        bool obscure = false;                                // hidden text with a visibility toggle
        TextInputAction textInputAction = TextInputAction::unspecified;
        TextField::Validator validator;
        std::function<void(const QString &)> onSubmitted;
        QStringList autofillHints;                           // "email", "password", "newPassword", "name"
    };

    explicit AuthTextField(Params params, QWidget *parent = nullptr);

    TextField *field() const { return _field; }
    QLineEdit *lineEdit() const;
    Label *caption() const { return _caption; }
    // The visibility toggle; only an obscured field has one.
    IconButton *visibilityToggle() const;

    // The caption above the input (also the input's accessible name) and the hint inside it.
    void setTexts(const QString &label, const QString &hint);

    QString text() const;
    void setText(const QString &text);
    bool validate();

    // Whether the text is hidden right now; starts as `obscure`, changes only through the toggle.
    bool obscured() const { return _obscured; }
    void toggleObscured();
    // The toggle's tooltips (and accessible names), translated by the caller: one for showing the
    // hidden text, one for hiding it again.
    void setVisibilityTooltips(const QString &show, const QString &hide);
    QStringList autofillHints() const { return _autofillHints; }

    static constexpr int kCaptionGap = 8;

private:
    void applyObscured();

    TextField *_field;
    Label *_caption;
    bool _obscured;
    QStringList _autofillHints;
    QString _showTextTooltip;
    QString _hideTextTooltip;
};
