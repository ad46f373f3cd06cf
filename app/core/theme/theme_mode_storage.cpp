// The stored theme mode back from its text: anything but the two words means the system's.
#include "core/theme/theme_mode_controller.h"

ThemeMode ThemeModeController::_fromStorage(const std::optional<QString> &stored)
{
    if (stored == QLatin1String("light"))
        return ThemeMode::light;
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}
