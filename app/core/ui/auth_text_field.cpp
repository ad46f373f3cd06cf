/*
 * Sets a caption above a TextField and keeps the hidden state of a secret input. The constructor
 * builds both and passes the parameters on; later calls for text and validation go straight to the
 * inner field. _obscured is the state, and applyObscured() carries it to the field, the toggle's
 * icon and its tooltip, so a change of state or of tooltips ends there.
 */
#include "core/ui/auth_text_field.h"

#include "core/ui/field_frame_accessible.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"

#include <QLineEdit>
#include <QVBoxLayout>

AuthTextField::AuthTextField(Params params, QWidget *parent)
    : QWidget(parent), _obscured(params.obscure), _autofillHints(params.autofillHints)
{
    installFieldFrameAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _caption = new Label(params.label,
                         LabelStyle{TextRole::labelLarge, [](const AppTheme &t) { return t.palette.textPrimary; }, 600},
                         this);
    _caption->setWordWrap(true);
    column->addWidget(_caption);
    column->addSpacing(kCaptionGap);

    _field = new TextField(this);
    _field->setLeadingIcon(params.icon);
    _field->setHint(params.hint);
    _field->setKeyboardType(params.keyboardType);
    _field->setTextInputAction(params.textInputAction);
    _field->setValidator(std::move(params.validator));
    if (params.onSubmitted)
        _field->setOnSubmitted(std::move(params.onSubmitted));
    // The hints are copied here and in the initializer list, not moved, because both the field and
    // this widget keep them.
    _field->setAutofillHints(params.autofillHints);
    _field->lineEdit()->setAccessibleName(params.label);
    _caption->setBuddy(_field->lineEdit());
    column->addWidget(_field);

    // The tooltip starts empty and is filled by setVisibilityTooltips(). The toggle has to be
    // added before applyObscured(), which looks it up to set its icon.
    if (params.obscure)
        _field->setTrailingAction(icons::visibility, QString(), [this] { toggleObscured(); });
    applyObscured();
    // Focus given to this widget goes on to the field, so a form can treat the whole as one input.
    setFocusProxy(_field);
}

QLineEdit *AuthTextField::lineEdit() const
{
    return _field->lineEdit();
}

IconButton *AuthTextField::visibilityToggle() const
{
    return _field->trailingButton();
}

QString AuthTextField::text() const
{
    return _field->text();
}

void AuthTextField::setText(const QString &text)
{
    _field->setText(text);
}

void AuthTextField::setTexts(const QString &label, const QString &hint)
{
    _caption->setText(label);
    // The accessible name is a separate copy of the caption; without this line a screen reader
    // would go on reading the old label.
    lineEdit()->setAccessibleName(label);
    _field->setHint(hint);
}

bool AuthTextField::validate()
{
    return _field->validate();
}

void AuthTextField::toggleObscured()
{
    // Without a toggle the user could not bring hidden text back, so a plain field ignores the
    // call.
    if (!visibilityToggle())
        return;
    _obscured = !_obscured;
    applyObscured();
}

void AuthTextField::setVisibilityTooltips(const QString &show, const QString &hide)
{
    _showTextTooltip = show;
    _hideTextTooltip = hide;
    // Applied at once because the toggle shows one of the two texts, the one that fits the present
    // state.
    applyObscured();
}

void AuthTextField::applyObscured()
{
    _field->setObscured(_obscured);
    if (auto *toggle = visibilityToggle()) {
        // An open eye offers to show the hidden text; the struck-through eye offers to hide it.
        toggle->setIcon(_obscured ? icons::visibility : icons::visibilityOff);
        toggle->setTooltip(_obscured ? _showTextTooltip : _hideTextTooltip);
    }
}
