/*
 * Picks the catalogue key for a theme mode and returns its translation.
 */
#include "features/profile/presentation/components/theme_mode_label.h"

#include "core/localization/app_localizations.h"

QString themeModeLabel(const AppLocalizations &catalogue, ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return catalogue.t(QStringLiteral("theme.darkMode"));
    case ThemeMode::light:
        return catalogue.t(QStringLiteral("theme.lightMode"));
    // Leaves the switch for the last return, which also serves a value outside the enum.
    case ThemeMode::system:
        break;
    }
    return catalogue.t(QStringLiteral("theme.systemMode"));
}
