#pragma once

#include <cstdint>

namespace material {

// A colour as hue (CAM16, degrees 0..360), chroma (CAM16) and tone (L*, 0..100). Always backed by
// an sRGB colour: asking for a combination sRGB lacks gives the nearest one with that hue and tone.
class Hct {
public:
    static Hct from(double hue, double chroma, double tone);
    static Hct fromInt(uint32_t argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    uint32_t toInt() const { return m_argb; }

    // Blue and yellow hue bands where the generators bend their rules.
    static bool isBlue(double hue) { return hue >= 250 && hue < 270; }
    static bool isYellow(double hue) { return hue >= 105 && hue < 125; }

private:
    explicit Hct(uint32_t argb);

    uint32_t m_argb = 0;
    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
};

} // namespace material
