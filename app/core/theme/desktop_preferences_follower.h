#pragma once

#include <QObject>

#include <memory>

class DesktopSettingsPlatform;

// Follows what the desktop asks of the look: less motion turns on the animations' reduced-motion
// switch, the text size scales the fonts. One per process, like the theme scope.
class DesktopPreferencesFollower : public QObject {
    Q_OBJECT
public:
    static DesktopPreferencesFollower &instance();

    // Applies the platform's preferences now and again whenever they change; nothing given (no
    // platform registered): the defaults, full motion and the normal text size.
    void follow(std::shared_ptr<DesktopSettingsPlatform> platform);

Q_SIGNALS:
    // Themes built before it carry the old text size: the root builds them anew.
    void textScaleChanged();

private:
    DesktopPreferencesFollower() = default;
    void apply();

    std::shared_ptr<DesktopSettingsPlatform> _platform;
    QMetaObject::Connection _changed;
};
