/*
 * Keeps the window's geometry and maximised flag in QSettings and works out where the window
 * opens. When load() finds no usable rectangle it returns nothing, and initialGeometry() given no
 * saved rectangle centres the default size.
 */
#include "window_state.h"

#include <QSettings>

namespace {
const QString geometryKey = QStringLiteral("window/geometry");
const QString maximizedKey = QStringLiteral("window/maximized");
} // namespace

std::optional<WindowState> WindowState::load(QSettings &settings)
{
    const QVariant geometry = settings.value(geometryKey);
    // A hand-edited or foreign value is no geometry.
    if (!geometry.canConvert<QRect>())
        return std::nullopt;
    const QRect rect = geometry.toRect();
    if (!rect.isValid())
        return std::nullopt;
    return WindowState{rect, settings.value(maximizedKey, false).toBool()};
}

void WindowState::save(QSettings &settings) const
{
    settings.setValue(geometryKey, geometry);
    settings.setValue(maximizedKey, maximized);
}

QRect initialGeometry(const std::optional<QRect> &saved, const QList<QRect> &screens, const QRect &primaryArea,
                      QSize defaultSize, QSize minimumSize)
{
    if (saved && saved->width() >= minimumSize.width() && saved->height() >= minimumSize.height()) {
        for (const QRect &screen : screens) {
            if (screen.contains(*saved))
                return *saved;
        }
    }
    // The minimum is applied last and wins over a small screen: 1080x760 on a 1024x500 area with a
    // minimum of 420x560 gives 1024x560.
    const QSize size = defaultSize.boundedTo(primaryArea.size()).expandedTo(minimumSize);
    QRect centred(QPoint(), size);
    centred.moveCenter(primaryArea.center());
    return centred;
}
