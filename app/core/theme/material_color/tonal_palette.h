#pragma once

#include "core/theme/material_color/hct.h"

#include <cstdint>

namespace material {

// All tones of one hue and chroma. Tones where sRGB cannot reach the chroma get the most it can.
class TonalPalette {
public:
    static TonalPalette fromHueAndChroma(double hue, double chroma);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    // The colour of the palette's hue that comes closest to its chroma, at the tone nearest 50
    // that allows it.
    const Hct &keyColor() const { return m_keyColor; }

    uint32_t tone(double tone) const;
    Hct getHct(double tone) const { return Hct::fromInt(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma, Hct keyColor);

    double m_hue;
    double m_chroma;
    Hct m_keyColor;
};

} // namespace material
