/*
 * Pushes the desktop's motion and text-size preferences into the process-wide animation switch and
 * font scale, once on follow() and again on each change signal.
 */
#include "core/theme/desktop_preferences_follower.h"

#include "core/animation/animation.h"
#include "core/platform/desktop_settings.h"
#include "core/theme/fonts.h"

DesktopPreferencesFollower &DesktopPreferencesFollower::instance()
{
    static DesktopPreferencesFollower follower;
    return follower;
}

void DesktopPreferencesFollower::follow(std::shared_ptr<DesktopSettingsPlatform> platform)
{
    // Dropped first, or a replaced platform still owned elsewhere would keep triggering apply().
    disconnect(_changed);
    _platform = std::move(platform);
    if (_platform)
        _changed = connect(_platform.get(), &DesktopSettingsPlatform::changed, this, [this] { apply(); });
    apply();
}

void DesktopPreferencesFollower::apply()
{
    const DesktopPreferences preferences = _platform ? _platform->preferences() : DesktopPreferences{};
    Animation::setReducedMotion(preferences.reduceMotion);
    // Compared after clamping: a request of 9 while at 4 stores 4 again, so nothing is emitted.
    const double before = fonts::textScale();
    fonts::setTextScale(preferences.textScale);
    if (fonts::textScale() != before)
        Q_EMIT textScaleChanged();
}
