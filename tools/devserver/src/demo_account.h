#pragma once

// The account every fresh start of the development server knows.

namespace devserver {

inline constexpr const char *kDemoEmail = "demo@merovane.test";
inline constexpr const char *kDemoPassword = "Demo1234!";
inline constexpr const char *kDemoFullName = "Demo Felhasználó";

// The demo account's other devices, there from the start so a first look at the profile shows a
// real list: a phone, a Windows PC, a browser and one of a platform the client does not know.
struct DemoSession {
    const char *device;
    const char *platform;
    const char *ipAddress;
    long long secondsAgo; // last seen, before the server started
};

inline constexpr DemoSession kDemoSessions[] = {
    {"iPhone 15 (iOS 17.4)", "ios", "198.51.100.23", 5 * 60},
    {"DESKTOP-7KQ2M (Windows 11 Pro)", "windows", "203.0.113.54", 3 * 60 * 60},
    {"Chrome 123 (web)", "web", "192.0.2.77", 40 * 24 * 60 * 60},
    {"Okostévé", "tizen", "198.51.100.140", 2 * 24 * 60 * 60},
};

} // namespace devserver
