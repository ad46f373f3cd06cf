#pragma once

#include "core/theme/app_palette.h"

#include <QColor>

// Colours that stay the same in the light and the dark theme: the light palette's, and white.
// The profile's error texts and destructive actions, its header card, the session list's badge,
// the grey of a few secondary marks, and the white a QR code needs under it so that scanners
// read it. Every fixed colour comes from here.
namespace fixed_colors {

inline QColor danger()
{
    return AppPalette::light().danger;
}

// Brand indigo: the header card's avatar, the session list's "this device" badge.
inline QColor primary()
{
    return AppPalette::light().primary;
}

// Amber: the header card's edit badge.
inline QColor accent()
{
    return AppPalette::light().accent;
}

// The header card's deep-navy gradient, top left to bottom right.
inline QColor gradientStart()
{
    return AppPalette::light().gradientStart;
}

inline QColor gradientEnd()
{
    return AppPalette::light().gradientEnd;
}

// Grey: the two-factor key's label, the profile error state's icon.
inline QColor textSecondary()
{
    return AppPalette::light().textSecondary;
}

// White at `opacity`: the avatars' initials, the texts and marks on the dark header card.
inline QColor white(double opacity = 1.0)
{
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    return white;
}

inline QColor scannerWhite()
{
    return QColor(Qt::white);
}

} // namespace fixed_colors
