#pragma once

#include <QObject>

#if defined(Q_OS_LINUX) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define MEROVANE_APPEARANCE_FROM_PORTAL 1
#endif

// Whether the system's appearance is dark, and a signal when it changes. Qt 6.5 tells through its
// style hints (the only way on macOS); before that, Linux desktops tell through the desktop
// portal's "color-scheme" setting, and the platform palette at start is the last resort.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    static SystemAppearance &instance();

    bool prefersDark() const { return _dark; }
    // False while the first answer of the desktop portal is outstanding (at most its call time-out):
    // a window shown before that may still switch between light and dark.
    bool isSettled() const { return _settled; }

Q_SIGNALS:
    void changed();
    // Emitted once, when isSettled() becomes true.
    void settled();

private:
    SystemAppearance();
    void setDark(bool dark);
#ifdef MEROVANE_APPEARANCE_FROM_PORTAL
    void watchPortal();
    void settle();
#endif

    bool _dark = false;
    bool _settled = true;
};
