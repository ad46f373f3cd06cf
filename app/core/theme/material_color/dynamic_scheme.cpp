/*
 * Builds a scheme from one seed colour: only the seed's hue reaches the tinted palettes, whose
 * chromas are constants, while the error palette ignores the seed.
 */
#include "core/theme/material_color/dynamic_scheme.h"

#include "core/theme/material_color/color_utils.h"

namespace material {

DynamicScheme DynamicScheme::tonalSpot(uint32_t sourceArgb, bool isDark, double contrastLevel)
{
    const Hct source = Hct::fromInt(sourceArgb);
    const double hue = source.hue();
    // Sanitizing wraps the tertiary hue: a seed hue of 330 gives 390, which becomes 30.
    return DynamicScheme{
        .sourceColorHct = source,
        .isDark = isDark,
        .contrastLevel = contrastLevel,
        .primaryPalette = TonalPalette::fromHueAndChroma(hue, 36.0),
        .secondaryPalette = TonalPalette::fromHueAndChroma(hue, 16.0),
        .tertiaryPalette = TonalPalette::fromHueAndChroma(color_utils::sanitizeDegrees(hue + 60.0), 24.0),
        .neutralPalette = TonalPalette::fromHueAndChroma(hue, 6.0),
        .neutralVariantPalette = TonalPalette::fromHueAndChroma(hue, 8.0),
        .errorPalette = TonalPalette::fromHueAndChroma(25.0, 84.0),
    };
}

} // namespace material
