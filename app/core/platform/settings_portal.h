#pragma once

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The desktop's settings portal (org.freedesktop.portal.Settings on the session bus), as
// xdg-desktop-portal serves it: one setting read on request, and every change it signals.
//
// Changes are followed from whichever connection owns the portal's name, also one that takes
// it only later (a portal started by the first read) or anew (a restarted portal).
class SettingsPortal : public QObject {
    Q_OBJECT
public:
    // Subscribes at once, so a change sent while a read is on its way is not missed.
    explicit SettingsPortal(QObject *parent = nullptr);

    // Whether there is a session bus to ask at all.
    bool available() const { return _available; }

    // Asks for one setting. `answer` runs on this object's thread once the portal has answered:
    // with the value, or with nothing when there is no portal, it does not know the setting or
    // it did not answer in time. It does not run once this object is gone.
    void read(const QString &group, const QString &key, std::function<void(std::optional<QVariant>)> answer);

Q_SIGNALS:
    // The portal's SettingChanged, its value taken out of its variants.
    void changed(const QString &group, const QString &key, const QVariant &value);

private Q_SLOTS:
    // Takes the whole message: QtDBus only delivers to a slot whose argument types it knows by
    // name, and the variant's type is not known by name before the first value arrived.
    void settingChanged(const QDBusMessage &message);

private:
    bool _available = false;
};
#endif
