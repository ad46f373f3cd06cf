/*
 * Holds the two fixed palettes and the arithmetic that blends colours. Both palettes are built by
 * make() from 0xAARRGGBB values, and each blend ends in channel(), which works on 8-bit steps.
 */
#include "core/theme/app_palette.h"

#include <algorithm>
#include <cmath>

namespace {

// The values fill AppPalette by position, so the order here must match the order of its fields.
// fromRgba() keeps the alpha byte, which QColor's plain QRgb constructor ignores.
AppPalette make(QRgb gradientStart, QRgb gradientEnd, QRgb primary, QRgb accent, QRgb background,
                QRgb surface, QRgb border, QRgb textPrimary, QRgb textSecondary, QRgb danger)
{
    return AppPalette{QColor::fromRgba(gradientStart), QColor::fromRgba(gradientEnd),
                      QColor::fromRgba(primary),       QColor::fromRgba(accent),
                      QColor::fromRgba(background),    QColor::fromRgba(surface),
                      QColor::fromRgba(border),        QColor::fromRgba(textPrimary),
                      QColor::fromRgba(textSecondary), QColor::fromRgba(danger)};
}

// Halves round away from zero: from 14 to 7 at t = 0.5 gives 10.5 and so 11. The clamp matters
// when t leaves 0..1: from 200 to 255 at t = 2 gives 310, cut to 255.
int channel(int a, int b, double t)
{
    return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

} // namespace

const AppPalette &AppPalette::light()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const AppPalette palette = make(0xFF0E1424, 0xFF1B2440, 0xFF4F5BD5, 0xFFF2A93B, 0xFFF7F8FC,
                                           0xFFFFFFFF, 0xFFE3E7F0, 0xFF111726, 0xFF5B6478, 0xFFE5484D);
    return palette;
}

const AppPalette &AppPalette::dark()
{
    static const AppPalette palette = make(0xFF070B14, 0xFF121A2F, 0xFF8F98FF, 0xFFF2A93B, 0xFF0B1020,
                                           0xFF141B2E, 0xFF29324A, 0xFFF4F6FB, 0xFFAAB3C7, 0xFFFF6B70);
    return palette;
}

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    return QColor(channel(qRed(x), qRed(y), t), channel(qGreen(x), qGreen(y), t), channel(qBlue(x), qBlue(y), t),
                  channel(qAlpha(x), qAlpha(y), t));
}

AppPalette AppPalette::lerp(const AppPalette &other, double t) const
{
    // Positional as in make(): a field added to the class but not here would come out of a blend
    // as an invalid QColor.
    return AppPalette{lerpColor(gradientStart, other.gradientStart, t),
                      lerpColor(gradientEnd, other.gradientEnd, t),
                      lerpColor(primary, other.primary, t),
                      lerpColor(accent, other.accent, t),
                      lerpColor(background, other.background, t),
                      lerpColor(surface, other.surface, t),
                      lerpColor(border, other.border, t),
                      lerpColor(textPrimary, other.textPrimary, t),
                      lerpColor(textSecondary, other.textSecondary, t),
                      lerpColor(danger, other.danger, t)};
}

AppPalette AppPalette::lerp(const AppPalette *other, double t) const
{
    return other ? lerp(*other, t) : *this;
}
