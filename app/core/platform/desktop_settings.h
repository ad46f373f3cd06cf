#pragma once

#include <QObject>

// What the desktop asks of every program's look, from its accessibility settings.
struct DesktopPreferences {
    bool reduceMotion = false;  // no animations: transitions jump, decorative loops rest
    double textScale = 1.0;     // the text size as a multiple of the normal size

    bool operator==(const DesktopPreferences &) const = default;
};

// The platform's reading of those settings, following them while the program runs. The
// executable registers one (plugins.h); without one the program keeps the defaults above.
class DesktopSettingsPlatform : public QObject {
    Q_OBJECT
public:
    virtual DesktopPreferences preferences() const = 0;

Q_SIGNALS:
    // After preferences() has changed.
    void changed();
};
