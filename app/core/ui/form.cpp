/*
 * Runs validation, reset and focus chaining over a form's text fields in the order they were
 * added. The fields are held by QPointer, so one destroyed in the meantime reads as null and is
 * skipped.
 */
#include "core/ui/form.h"

#include "core/ui/text_field.h"

void Form::add(QWidget *field)
{
    auto *text = qobject_cast<TextField *>(field);
    if (!text && field)
        text = field->findChild<TextField *>();
    Q_ASSERT(text);
    if (text)
        _fields.append(text);
}

bool Form::validate()
{
    bool ok = true;
    // No early exit: a field that is not validated would not show its error.
    for (const auto &field : _fields) {
        if (field && !field->validate())
            ok = false;
    }
    return ok;
}

void Form::reset()
{
    for (const auto &field : _fields) {
        if (field)
            field->setErrorText(std::nullopt);
    }
}

void Form::chainFocus()
{
    // Comparing i + 1 keeps the last field, which has no successor, out of the loop.
    for (int i = 0; i + 1 < _fields.size(); ++i) {
        if (_fields[i] && _fields[i + 1])
            _fields[i]->setNextFocus(_fields[i + 1]);
    }
}

TextField *Form::firstInvalid() const
{
    for (const auto &field : _fields) {
        if (field && field->errorText())
            return field;
    }
    return nullptr;
}

QList<TextField *> Form::fields() const
{
    QList<TextField *> out;
    for (const auto &field : _fields) {
        if (field)
            out.append(field);
    }
    return out;
}
