#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QSettings;

// The window's restorable state: where it was in its normal (not maximised) state, and whether it
// was maximised. Kept in QSettings under "window/"; nothing secret.
struct WindowState {
    QRect geometry;
    bool maximized = false;

    static std::optional<WindowState> load(QSettings &settings);
    void save(QSettings &settings) const;
};

// Where the window opens: the saved geometry when it lies wholly on one of `screens` (their
// geometries), else `defaultSize` centred on `primaryArea` (the primary screen's available
// geometry). Neither is ever smaller than `minimumSize` nor, when avoidable, larger than the screen.
QRect initialGeometry(const std::optional<QRect> &saved, const QList<QRect> &screens, const QRect &primaryArea,
                      QSize defaultSize, QSize minimumSize);
