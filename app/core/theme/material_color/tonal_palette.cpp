#include "core/theme/material_color/tonal_palette.h"

#include "core/theme/material_color/color_utils.h"

#include <cmath>
#include <map>

namespace material {

namespace {

// Binary search over integer tones for the one nearest 50 whose maximum chroma reaches the request;
// without one, the tone of the chroma peak.
Hct findKeyColor(double hue, double requestedChroma)
{
    constexpr int pivotTone = 50;
    constexpr int toneStep = 1;
    // Accept chroma a hair below the request.
    constexpr double epsilon = 0.01;

    std::map<int, double> cache;
    const auto maxChroma = [&](int tone) {
        auto it = cache.find(tone);
        if (it == cache.end())
            it = cache.emplace(tone, Hct::from(hue, 200.0, tone).chroma()).first;
        return it->second;
    };

    int lowerTone = 0;
    int upperTone = 100;
    while (lowerTone < upperTone) {
        const int midTone = (lowerTone + upperTone) / 2;
        const bool isAscending = maxChroma(midTone) < maxChroma(midTone + toneStep);
        const bool sufficientChroma = maxChroma(midTone) >= requestedChroma - epsilon;
        if (sufficientChroma) {
            // Both halves may hold an answer: keep the one nearer the pivot.
            if (std::abs(lowerTone - pivotTone) < std::abs(upperTone - pivotTone)) {
                upperTone = midTone;
            } else {
                if (lowerTone == midTone)
                    return Hct::from(hue, requestedChroma, lowerTone);
                lowerTone = midTone;
            }
        } else if (isAscending) {
            lowerTone = midTone + toneStep;
        } else {
            // midTone may still be the peak.
            upperTone = midTone;
        }
    }
    return Hct::from(hue, requestedChroma, lowerTone);
}

uint32_t averageArgb(uint32_t a, uint32_t b)
{
    using namespace color_utils;
    const auto mean = [](int x, int y) { return int(roundHalfUp((x + y) / 2.0)); };
    return argbFromRgb(mean(redFromArgb(a), redFromArgb(b)), mean(greenFromArgb(a), greenFromArgb(b)),
                       mean(blueFromArgb(a), blueFromArgb(b)));
}

} // namespace

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma)
{
    return TonalPalette(hue, chroma, findKeyColor(hue, chroma));
}

TonalPalette::TonalPalette(double hue, double chroma, Hct keyColor)
    : m_hue(hue)
    , m_chroma(chroma)
    , m_keyColor(keyColor)
{
}

uint32_t TonalPalette::tone(double tone) const
{
    // Tone 99 of a yellow comes out greenish; halfway between 98 and white looks right.
    if (tone == 99 && Hct::isYellow(m_hue))
        return averageArgb(this->tone(98), this->tone(100));
    return Hct::from(m_hue, m_chroma, tone).toInt();
}

} // namespace material
