/*
 * Follows the desktop's settings over the session bus: the constructor subscribes to change
 * signals, and each read is a separate asynchronous call. Both paths pass the value through
 * unwrap(), so receivers get the same plain form whether it was asked for or announced. Without a
 * session bus nothing is subscribed and reads answer with nothing.
 */
#include "core/platform/settings_portal.h"

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Read() wraps the value in one or two variants, depending on the portal's version.
QVariant unwrap(QVariant value)
{
    // Peels until no D-Bus variant is left, so a value wrapped once, twice or not at all comes out
    // the same.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

SettingsPortal::SettingsPortal(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    _available = bus.isConnected();
    if (!_available)
        return;
    // Named by the portal's well-known name, QtDBus follows its owner as it comes and goes.
    if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QDBusMessage))))
        qWarning("The desktop's settings portal cannot be followed: %s", qPrintable(bus.lastError().message()));
}

void SettingsPortal::read(const QString &group, const QString &key, std::function<void(std::optional<QVariant>)> answer)
{
    // Here the answer runs before read() returns; with a bus it runs later, from the event loop.
    if (!_available) {
        answer(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Gives up after 2000 ms, which arrives as an error reply. The watcher is a child of this
    // object, so it goes away with it and the answer is then dropped.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answer = std::move(answer)](QDBusPendingCallWatcher *done) {
        // Deferred, because the watcher is still emitting its own signal here.
        done->deleteLater();
        const QDBusPendingReply<QVariant> reply = *done;
        answer(reply.isError() ? std::nullopt : std::optional(unwrap(reply.value())));
    });
}

void SettingsPortal::settingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The subscription names no signature, so the message's shape is checked here before its
    // arguments are used.
    if (arguments.size() != 3 || arguments[0].userType() != QMetaType::QString
        || arguments[1].userType() != QMetaType::QString)
        return;
    Q_EMIT changed(arguments[0].toString(), arguments[1].toString(), unwrap(arguments[2]));
}
#endif
