// The stored language back from its code: only a language still offered counts.
#include "core/localization/locale_controller.h"

#include "core/localization/app_localizations.h"

std::optional<QLocale> LocaleController::_fromStorage(const std::optional<QString> &stored)
{
    if (!stored || *stored == QLatin1String("system"))
        return std::nullopt;
    for (const QLocale &supported : AppLocalizations::supportedLocales()) {
        if (languageCodeOf(supported) == *stored)
            return QLocale(*stored);
    }
    return std::nullopt;
}
