/*
 * Measures the fonts of a row once per theme and dpi, then places the parts of a single row from
 * those measures. Metrics::of() comes first, since layoutRow() relies on its fonts and heights;
 * both work in double, and only the row's height is rounded up to whole pixels.
 */
#include "features/profile/presentation/components/session_row_layout.h"

#include "core/theme/app_theme.h"
#include "core/theme/fonts.h"

#include <QFontMetricsF>

namespace session_row {

namespace {

// For 12.5 px the point size is 9.375 at 96 dpi and 12.5 at 72.
QFont pixelFont(QFont font, double px, int logicalDpi)
{
    // A fractional pixel size goes through the point size, at the widget's logical dpi: 96 on
    // Linux and Windows, 72 on macOS.
    font.setPointSizeF(px * 72.0 / logicalDpi);
    return font;
}

} // namespace

Metrics Metrics::of(const AppTheme &theme, int logicalDpi)
{
    Metrics m;
    m.device = theme.text.bodyMedium.withWeight(600).font;
    m.badge = theme.text.labelSmall.withWeight(600).font;
    // Sizes of their own, at the desktop's text scale as the theme's are.
    m.badge.setPixelSize(fonts::scaled(11));
    m.detail = pixelFont(theme.text.bodySmall.font, 12.5 * fonts::textScale(), logicalDpi);
    m.detail.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    m.deviceHeight = QFontMetricsF(m.device).height();
    m.badgeHeight = QFontMetricsF(m.badge).height() + 4;
    m.detailHeight = QFontMetricsF(m.detail).height();
    // Counts the badge for every row, so rows with and without one are equally high. A text column
    // of 36 is lower than the button, giving 40 + 28 = 68.
    const double column = qMax(m.deviceHeight, m.badgeHeight) + kLineGap + m.detailHeight;
    m.rowHeight = qCeil(qMax(column, double(kButtonSize)) + 2 * kPaddingY);
    return m;
}

Layout layoutRow(const ActiveSession &session, const QRect &r, const QRect &button, const QString &badgeText,
                 const Metrics &m)
{
    Layout l;
    // QRect::center() gives a pixel's index, and 0.5 moves to that pixel's middle: 34 becomes 34.5
    // in a row 69 high.
    l.icon = QRectF(r.left() + kPaddingX, r.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
    const double x = l.icon.right() + kIconGap;
    // QRect::right() is the last pixel inside, hence the 1: a row 400 wide from 0 ends its text at
    // 399 + 1 - 20 = 380.
    const double right = (button.isEmpty() ? r.right() + 1 - kPaddingX : button.left());
    const double lineHeight = qMax(m.deviceHeight, session.isCurrent ? m.badgeHeight : 0.0);
    const double column = lineHeight + kLineGap + m.detailHeight;
    const double top = r.center().y() + 0.5 - column / 2;
    double badgeWidth = 0;
    if (session.isCurrent)
        badgeWidth = QFontMetricsF(m.badge).horizontalAdvance(badgeText) + 16;
    // Never negative, even when the badge alone is wider than the row.
    const double nameRoom = qMax(0.0, right - x - (badgeWidth > 0 ? badgeWidth + kBadgeGap : 0.0));
    l.device = QFontMetricsF(m.device).elidedText(session.device, Qt::ElideRight, nameRoom);
    // Measures the name as cut, so that the badge follows the visible text.
    const double nameWidth = QFontMetricsF(m.device).horizontalAdvance(l.device);
    l.deviceBox = QRectF(x, top, nameRoom, lineHeight);
    if (badgeWidth > 0)
        l.badge = QRectF(x + nameWidth + kBadgeGap, top + (lineHeight - m.badgeHeight) / 2, badgeWidth, m.badgeHeight);
    l.detail = QRectF(x, top + lineHeight + kLineGap, qMax(0.0, right - x), m.detailHeight);
    return l;
}

} // namespace session_row
