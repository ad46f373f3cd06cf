#include "core/theme/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

#ifdef MEROVANE_APPEARANCE_FROM_PORTAL
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's value: 1 prefers dark, 2 prefers light, 0 no preference. Read() wraps it in
// one or two variants depending on the portal's version.
std::optional<bool> darkFromPortal(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
}

} // namespace
#endif

SystemAppearance &SystemAppearance::instance()
{
    static SystemAppearance appearance;
    return appearance;
}

SystemAppearance::SystemAppearance()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const auto read = [] { return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark; };
    _dark = read();
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this, read] { setDark(read()); });
#else
    // Read before the theme replaces the application palette.
    const QPalette palette = QGuiApplication::palette();
    _dark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
#ifdef MEROVANE_APPEARANCE_FROM_PORTAL
    watchPortal();
#endif
#endif
}

void SystemAppearance::setDark(bool dark)
{
    if (dark == _dark)
        return;
    _dark = dark;
    Q_EMIT changed();
}

#ifdef MEROVANE_APPEARANCE_FROM_PORTAL
void SystemAppearance::watchPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    _settled = false;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // No portal: the palette read at start stays.
        if (!reply.isError()) {
            if (const auto dark = darkFromPortal(reply.value()))
                setDark(*dark);
        }
        settle();
    });
}

void SystemAppearance::settle()
{
    if (_settled)
        return;
    _settled = true;
    Q_EMIT settled();
}

void SystemAppearance::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != appearanceNamespace || key != colorSchemeKey)
        return;
    if (const auto dark = darkFromPortal(value.variant()))
        setDark(*dark);
}
#endif
