#pragma once

#include "core/theme/theme_mode.h"

#include <QString>

class AppLocalizations;

// The label of a theme mode in the appearance section: "theme.darkMode", "theme.lightMode" or
// "theme.systemMode" of the catalogue.
QString themeModeLabel(const AppLocalizations &catalogue, ThemeMode mode);
