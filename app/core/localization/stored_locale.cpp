/*
 * Converts the language preference between its stored code and a locale, checking when decoding
 * that the language is still offered.
 */
#include "core/localization/stored_locale.h"

#include "core/localization/app_localizations.h"

std::optional<QLocale> stored_locale::decode(const std::optional<QString> &stored)
{
    if (!stored || *stored == QLatin1String("system"))
        return std::nullopt;
    for (const QLocale &supported : AppLocalizations::supportedLocales()) {
        // The codes must match exactly: a stored "en_US" gives nothing even where "en" is offered.
        if (languageCodeOf(supported) == *stored)
            return QLocale(*stored);
    }
    return std::nullopt;
}

std::optional<QString> stored_locale::encode(const std::optional<QLocale> &locale)
{
    return locale ? std::optional(languageCodeOf(*locale)) : std::nullopt;
}
