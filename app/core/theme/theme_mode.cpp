/*
 * Converts the theme choice to and from its stored word.
 */
#include "core/theme/theme_mode.h"

ThemeMode stored_theme_mode::decode(const std::optional<QString> &stored)
{
    // An empty optional equals neither word, and the match is case-sensitive, so "Dark" ends up as
    // system.
    if (stored == QLatin1String("light"))
        return ThemeMode::light;
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

QString stored_theme_mode::encode(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}
