#pragma once

#include "core/theme/app_palette.h"

#include <QColor>

// Colours that stay the same in the light and the dark theme: the light palette's. The profile's
// error texts and destructive actions, its header card, and the white a QR code needs under it so
// that scanners read it.
namespace fixed_colors {

inline QColor danger()
{
    return AppPalette::light().danger;
}

inline QColor scannerWhite()
{
    return QColor(Qt::white);
}

} // namespace fixed_colors
