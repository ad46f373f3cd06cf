#pragma once

#include "core/platform/desktop_settings.h"

#include <QString>

#include <optional>

// The desktop's settings for less motion and the text size.
//
// Linux: the settings portal (org.freedesktop.portal.Settings on the session bus), followed
// through its SettingChanged signal: GNOME's "enable-animations" and "text-scaling-factor" of
// "org.gnome.desktop.interface", and KDE's "AnimationDurationFactor" of "org.kde.kdeglobals.KDE";
// without a portal, kdeglobals itself at start. On X11 the desktops publish the text size as the
// font resolution (Xft.dpi), which Qt already turns into the scale of the whole window, so the
// portal's factor counts only on other platforms (Wayland).
// macOS: "Reduce motion" of the accessibility display options; the text size stays 1.
class NativeDesktopSettings : public DesktopSettingsPlatform {
    Q_OBJECT
public:
    // `platformScalesText`: the platform already applies the desktop's text size (X11, see above).
    explicit NativeDesktopSettings(bool platformScalesText = platformAppliesFontResolution());
    ~NativeDesktopSettings() override;

    DesktopPreferences preferences() const override;

    // Whether Qt's platform turns the desktop's font resolution into its own scale (xcb).
    static bool platformAppliesFontResolution();
    // AnimationDurationFactor of the [KDE] group of a kdeglobals file; nothing when it has none.
    static std::optional<double> kdeAnimationFactor(const QString &kdeglobalsPath);

private:
    void take(const QString &group, const QString &key, const QVariant &value);

    bool _platformScalesText;
    std::optional<bool> _animations;         // GNOME: enable-animations
    std::optional<double> _animationFactor;  // KDE: AnimationDurationFactor
    std::optional<double> _textScale;        // GNOME: text-scaling-factor
#ifdef Q_OS_MACOS
    bool _macReduceMotion = false;
    void *_macObserver = nullptr;
#endif
};
