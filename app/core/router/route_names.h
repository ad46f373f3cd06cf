#pragma once

// The names screens navigate by (AppRouter::goNamed, pushNamed). The application's route table
// gives each its path and its page; a screen needs neither.
namespace routes {
inline constexpr auto splash = "splash";
inline constexpr auto login = "login";
inline constexpr auto registration = "register";
inline constexpr auto forgotPassword = "forgot-password";
inline constexpr auto verifyEmail = "verify-email";
inline constexpr auto home = "home";
inline constexpr auto profile = "profile";
} // namespace routes
