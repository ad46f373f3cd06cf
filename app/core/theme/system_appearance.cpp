#include "core/theme/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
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
#endif

} // namespace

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
    watchPortal();
#endif
}

void SystemAppearance::setDark(bool dark)
{
    if (dark == _dark)
        return;
    _dark = dark;
    Q_EMIT changed();
}

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
void SystemAppearance::watchPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError())
            return;  // no portal: the palette read at start stays
        if (const auto dark = darkFromPortal(reply.value()))
            setDark(*dark);
    });
}
#endif

void SystemAppearance::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    Q_UNUSED(group) Q_UNUSED(key) Q_UNUSED(value)
#else
    if (group != appearanceNamespace || key != colorSchemeKey)
        return;
    if (const auto dark = darkFromPortal(value.variant()))
        setDark(*dark);
#endif
}
