/*
 * Builds the account inputs from one recipe. Each public function describes its kind by icon,
 * validator and, where it differs from plain text, keyboard or secrecy; make() merges that with
 * the form's Options into an AuthTextField. The validators ask for the localization when they run,
 * so an error message comes in the language in force at validation, not at construction.
 */
#include "core/ui/account_fields.h"

#include "core/localization/localization_scope.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/validators.h"

namespace account_fields {

namespace {

using l10n::t;

// The defaults describe a plain visible text input, so name() gives just an icon and a validator.
struct Kind {
    Icon icon;
    TextField::Validator validator;
    KeyboardType keyboard = KeyboardType::text;
    bool secret = false;
};

AuthTextField *make(Kind kind, Options options, QWidget *parent)
{
    AuthTextField::Params params;
    params.icon = options.icon.isNull() ? kind.icon : options.icon;
    params.keyboardType = kind.keyboard;
    params.obscure = kind.secret;
    // A submit handler overrides the action the form chose. This test has to stay above the move
    // of onSubmit below, which leaves the function in an unspecified state.
    params.textInputAction = options.onSubmit ? TextInputAction::done : options.action;
    params.validator = std::move(kind.validator);
    // The field passes its text to the handler; the form's callback takes none, so the wrapper
    // drops it.
    if (options.onSubmit)
        params.onSubmitted = [submit = std::move(options.onSubmit)](const QString &) { submit(); };
    params.autofillHints = std::move(options.autofillHints);
    auto *field = new AuthTextField(std::move(params), parent);
    if (kind.secret) {
        // Only a secret field has a visibility toggle, so the others need no tooltips.
        followLocalizations(field, [field] {
            field->setVisibilityTooltips(t("auth.showPassword"), t("auth.hidePassword"));
        });
    }
    return field;
}

std::optional<QString> checkPassword(const QString &value)
{
    return Validators::password(value, currentLocalizations());
}

} // namespace

AuthTextField *name(Options options, QWidget *parent)
{
    auto required = [](const QString &value) {
        const auto &l10n = currentLocalizations();
        return Validators::requiredField(value, l10n, l10n.t(QStringLiteral("auth.nameFieldLabel")));
    };
    return make({.icon = icons::personOutline, .validator = required}, std::move(options), parent);
}

AuthTextField *email(Options options, QWidget *parent)
{
    auto check = [](const QString &value) { return Validators::email(value, currentLocalizations()); };
    return make({.icon = icons::mailOutline, .validator = check, .keyboard = KeyboardType::emailAddress},
                std::move(options), parent);
}

AuthTextField *password(Options options, QWidget *parent)
{
    return make({.icon = icons::lockOutline, .validator = checkPassword, .secret = true}, std::move(options), parent);
}

AuthTextField *confirmPassword(const AuthTextField *password, Options options, QWidget *parent)
{
    // Keeps the pointer and not the text, so a password edited later is still compared correctly.
    // The password field must therefore exist whenever this one is validated.
    auto matches = [password](const QString &value) {
        return Validators::confirmPassword(value, password->text(), currentLocalizations());
    };
    return make({.icon = icons::lockOutline, .validator = matches, .secret = true}, std::move(options), parent);
}

} // namespace account_fields
