#pragma once

#include "core/ui/icon.h"
#include "core/ui/text_field.h"

#include <QStringList>

#include <functional>

class AuthTextField;
class QWidget;

// The name, e-mail and password inputs of the sign-in screens and the profile sheets, made in one
// place so that every form gets each kind with the same keyboard, check and, for a password,
// hidden text with its visibility toggle, whose tooltips follow the language. The caption and the
// hint differ from form to form: the form sets them with setTexts().
namespace account_fields {

// What a form chooses for one of its fields.
struct Options {
    Icon icon{};  // null: the kind's own (person, envelope, padlock)
    // Enter without onSubmit: "next" moves on (Form::chainFocus), "unspecified" does nothing.
    TextInputAction action = TextInputAction::unspecified;
    // Set: Enter submits the form (a "done" field).
    std::function<void()> onSubmit{};
    QStringList autofillHints{};  // the profile sheets give none
};

// Required: blank after trimming is an error.
AuthTextField *name(Options options, QWidget *parent);
AuthTextField *email(Options options, QWidget *parent);
AuthTextField *password(Options options, QWidget *parent);
// The repetition of `password` (a field of the same form), compared with its text as it reads
// when the form is validated.
AuthTextField *confirmPassword(const AuthTextField *password, Options options, QWidget *parent);

} // namespace account_fields
