#pragma once

#include <QString>

#include <optional>

// The colour theme the user chose: follow the system's appearance, light or dark.
enum class ThemeMode { system, light, dark };

// The choice as the secure store keeps it under theme_mode: "system", "light" or "dark".
namespace stored_theme_mode {
// "light" and "dark" give theirs; anything else, nothing included, the system's.
ThemeMode decode(const std::optional<QString> &stored);
QString encode(ThemeMode mode);
} // namespace stored_theme_mode
