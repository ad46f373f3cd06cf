/*
 * Measures the contrast between tones and solves the same formula backwards for the tone that
 * reaches a wanted ratio. Tones are turned into luminance Y for the arithmetic and back into L*
 * for the result. lighter() and darker() report failure as -1, which their Unsafe variants replace
 * with the end of the range.
 */
#include "core/theme/material_color/contrast.h"

#include "core/theme/material_color/color_utils.h"

#include <cmath>

namespace material {

double Contrast::ratioOfTones(double toneA, double toneB)
{
    toneA = color_utils::clamp(0.0, 100.0, toneA);
    toneB = color_utils::clamp(0.0, 100.0, toneB);
    return ratioOfYs(color_utils::yFromLstar(toneA), color_utils::yFromLstar(toneB));
}

double Contrast::ratioOfYs(double y1, double y2)
{
    const double lighterY = y1 > y2 ? y1 : y2;
    const double darkerY = lighterY == y2 ? y1 : y2;
    // The 5 is WCAG's 0.05 on a 0..100 scale: white on black gives 105 / 5 = 21.
    return (lighterY + 5.0) / (darkerY + 5.0);
}

double Contrast::lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = color_utils::yFromLstar(tone);
    // The ratio formula solved for the lighter side: against black, 4.5 needs a Y of 4.5 * 5 - 5 =
    // 17.5.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1.0;
    // The 0.4 margin keeps the ratio after the tone is rounded to an sRGB colour.
    const double result = color_utils::lstarFromY(lightY) + 0.4;
    // Catches ratios out of reach: twice the contrast of white needs a Y of 205, far above L* 100.
    if (result < 0 || result > 100)
        return -1.0;
    return result;
}

double Contrast::darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = color_utils::yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1.0;
    // The margin points down here, away from the lighter tone.
    const double result = color_utils::lstarFromY(darkY) - 0.4;
    if (result < 0 || result > 100)
        return -1.0;
    return result;
}

double Contrast::lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double Contrast::darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace material
