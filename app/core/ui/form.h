#pragma once

#include <QList>
#include <QPointer>

class QWidget;
class TextField;

// The fields of one form, in order. validate() checks all of them (every error shows at once)
// and says whether all passed; chainFocus() makes Enter in a "next" field move to the one after.
class Form {
public:
    Form() = default;

    // A TextField, or a widget that holds one (a captioned field).
    void add(QWidget *field);
    // Runs every field's validator in order; true when none reported an error.
    bool validate();
    // Clears every shown error.
    void reset();
    // Each field's Enter-"next" target becomes the field after it.
    void chainFocus();
    // The first field that shows an error, if any.
    TextField *firstInvalid() const;
    QList<TextField *> fields() const;

private:
    QList<QPointer<TextField>> _fields;
};
