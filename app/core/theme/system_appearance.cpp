/*
 * Keeps one dark-or-light flag for the process and emits changed() when it flips. With Qt 6.5 or
 * later the flag follows the style hints. Otherwise it starts from the application palette and,
 * where the portal code is compiled in, a portal reply or change signal may override it. While the
 * first reply is outstanding isSettled() is false, and settle() ends that wait.
 */
#include "core/theme/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

#ifdef MEROVANE_APPEARANCE_FROM_PORTAL
#include "core/platform/settings_portal.h"

#include <optional>

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's value: 1 prefers dark, 2 prefers light, 0 no preference.
std::optional<bool> darkFromPortal(const QVariant &value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // A value that does not convert to a number counts as no preference, and the callers then keep
    // the current flag.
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
    // A window darker than its text means a dark theme: lightness 30 against 220 gives true.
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
    auto *portal = new SettingsPortal(this);
    if (!portal->available())
        return;
    // Cleared only after the availability check, as without a portal no settle() call would
    // follow.
    _settled = false;
    connect(portal, &SettingsPortal::changed, this, [this](const QString &group, const QString &key, const QVariant &value) {
        if (group != appearanceNamespace || key != colorSchemeKey)
            return;
        if (const auto dark = darkFromPortal(value))
            setDark(*dark);
    });
    portal->read(appearanceNamespace, colorSchemeKey, [this](std::optional<QVariant> value) {
        // No portal: the palette read at start stays.
        if (value) {
            if (const auto dark = darkFromPortal(*value))
                setDark(*dark);
        }
        // Runs after a missing or unusable answer too, and after setDark(), so changed() comes
        // before settled().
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

#endif
