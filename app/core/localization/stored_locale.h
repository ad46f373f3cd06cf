#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The language preference as the secure store keeps it under locale_code: a language code, or no
// entry for the system's language.
namespace stored_locale {
// Nothing and "system" give nothing; a code of a language still offered
// (AppLocalizations::supportedLocales) gives that language; anything else gives nothing.
std::optional<QLocale> decode(const std::optional<QString> &stored);
// The language's code; nothing (the entry removed) for the system's language.
std::optional<QString> encode(const std::optional<QLocale> &locale);
} // namespace stored_locale
