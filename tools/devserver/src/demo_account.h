#pragma once

// The account every fresh start of the development server knows.

namespace devserver {

inline constexpr const char *kDemoEmail = "demo@merovane.test";
inline constexpr const char *kDemoPassword = "Demo1234!";
inline constexpr const char *kDemoFullName = "Demo Felhasználó";

} // namespace devserver
