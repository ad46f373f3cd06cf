#pragma once

#include <QString>

#include <optional>

class AppLocalizations;

// Surrounding white space removed as forms do it: Unicode white space and the byte-order mark.
QString trimWhitespace(const QString &text);

// The four field checks of every form. Each returns nothing when the value is acceptable, or the
// translated error text to show under the field. An absent value counts as the empty text.
class Validators {
public:
    Validators() = delete;

    static std::optional<QString> email(const std::optional<QString> &value, const AppLocalizations &l10n);
    // Length in UTF-16 units of the text as typed; blanks count.
    static std::optional<QString> password(const std::optional<QString> &value, const AppLocalizations &l10n);
    // Exact comparison of the untrimmed texts.
    static std::optional<QString> confirmPassword(const std::optional<QString> &value, const QString &password,
                                                  const AppLocalizations &l10n);
    // `label` is the field's caption, already translated.
    static std::optional<QString> requiredField(const std::optional<QString> &value, const AppLocalizations &l10n,
                                                const QString &label);

    static constexpr int minPasswordLength = 8;
};
