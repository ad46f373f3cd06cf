#pragma once

#include <QDBusVariant>
#include <QObject>

// Whether the system's appearance is dark, and a signal when it changes. Qt 6.5 tells through its
// style hints; before that, Linux desktops tell through the desktop portal's "color-scheme"
// setting, and the platform palette at start is the last resort.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    static SystemAppearance &instance();

    bool prefersDark() const { return _dark; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    // The desktop portal's SettingChanged signal.
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    SystemAppearance();
    void setDark(bool dark);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    void watchPortal();
#endif

    bool _dark = false;
};
