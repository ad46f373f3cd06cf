#pragma once

// The colour theme the user chose: follow the system's appearance, light or dark.
enum class ThemeMode { system, light, dark };
