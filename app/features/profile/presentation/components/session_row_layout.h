#pragma once

#include "features/profile/data/models/active_session.h"

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>

class AppTheme;

// The geometry of one painted row of the signed-in devices: margins 20 at the sides and 14 above
// and below; the platform's icon, 14 free, then the device line (the name cut with an ellipsis,
// the badge 8 further) and 2 below it the detail line; for another device the round revoke
// button at the row's end.
namespace session_row {

inline constexpr int kPaddingX = 20;
inline constexpr int kPaddingY = 14;
inline constexpr int kIconSize = 24;
inline constexpr int kIconGap = 14;
inline constexpr int kButtonSize = 40;
inline constexpr int kButtonIconSize = 20;
inline constexpr int kBadgeGap = 8;
inline constexpr int kLineGap = 2;

// The fonts and heights of a row in a theme, at a widget's logical dpi.
struct Metrics {
    QFont device;
    QFont badge;
    QFont detail;
    double deviceHeight = 0;
    double badgeHeight = 0;
    double detailHeight = 0;
    int rowHeight = 0;

    static Metrics of(const AppTheme &theme, int logicalDpi);
};

// Where the parts of one row go.
struct Layout {
    QRectF icon;
    QRectF deviceBox;  // the device line's box, up to the badge or the right end
    QString device;    // as shown
    QRectF badge;      // empty without one
    QRectF detail;
};

// Lays out `session` in the row's rectangle `row`; `button` is its revoke button (empty for this
// client's session, which has the badge `badgeText` instead).
Layout layoutRow(const ActiveSession &session, const QRect &row, const QRect &button, const QString &badgeText,
                 const Metrics &metrics);

} // namespace session_row
