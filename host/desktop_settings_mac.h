#pragma once

#include <functional>

// The accessibility display options of macOS (desktop_settings_mac.mm).

// "Reduce motion" of System Settings, Accessibility, Display.
bool macReduceMotion();
// Calls `changed` on the main thread whenever the accessibility display options change; the
// result is the handle for macStopObserving.
void *macObserveAccessibilityDisplay(std::function<void()> changed);
void macStopObserving(void *observer);
