#pragma once

#include "core/theme/material_color/hct.h"
#include "core/theme/material_color/tonal_palette.h"

#include <cstdint>

namespace material {

// The palettes a scheme's roles draw from, with the mode and contrast level that pick their tones.
struct DynamicScheme {
    Hct sourceColorHct;
    bool isDark;
    // -1 (reduced) .. 0 (standard) .. 1 (highest).
    double contrastLevel;
    TonalPalette primaryPalette;
    TonalPalette secondaryPalette;
    TonalPalette tertiaryPalette;
    TonalPalette neutralPalette;
    TonalPalette neutralVariantPalette;
    TonalPalette errorPalette;

    // "Tonal spot": a calm primary of the seed's hue, a muted secondary, a tertiary 60 degrees on,
    // near-grey neutrals tinted with the seed hue.
    static DynamicScheme tonalSpot(uint32_t sourceArgb, bool isDark, double contrastLevel = 0.0);
};

} // namespace material
