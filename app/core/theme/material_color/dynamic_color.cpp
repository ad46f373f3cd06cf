/*
 * Works out which tone a colour role gets in a given scheme and turns it into ARGB through the
 * role's palette. A role starts from its own tone and is moved when its contrast with the
 * background misses the ratio from its curve. Roles that belong to a pair go through pairedTone(),
 * which settles both tones together. Backgrounds are resolved by the same getTone(), so a chain of
 * background roles must end somewhere, or the recursion never does.
 */
#include "core/theme/material_color/dynamic_color.h"

#include "core/theme/material_color/color_utils.h"
#include "core/theme/material_color/contrast.h"
#include "core/theme/material_color/dynamic_scheme.h"
#include "core/theme/material_color/tonal_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace material {

namespace {

// Tones 50..59 have too little contrast against both black and white text.
bool inAwkwardBand(double tone)
{
    return 50 <= tone && tone < 60;
}

// Computes the tones of both roles and returns the one that was asked for. The partner repeats the
// whole calculation in its own call, so the two results fit together only if both roles have the
// same pair and the same background. Needs `toneDeltaPair` to be set, which getTone() checks.
double pairedTone(const DynamicColor &color, const DynamicScheme &scheme)
{
    const ToneDeltaPair &pair = *color.toneDeltaPair;
    const DynamicColor &roleA = pair.roleA();
    const DynamicColor &roleB = pair.roleB();
    // Decides which role stays closer to the surface. Lighter and Darker depend on the theme: the
    // lighter role is the nearer one in a light scheme and the farther one in a dark scheme.
    const bool aIsNearer = pair.polarity == TonePolarity::Nearer
                           || (pair.polarity == TonePolarity::Lighter && !scheme.isDark)
                           || (pair.polarity == TonePolarity::Darker && scheme.isDark);
    const DynamicColor &nearer = aIsNearer ? roleA : roleB;
    const DynamicColor &farther = aIsNearer ? roleB : roleA;
    // Matched by the text of the name, so the two roles of a pair need different names.
    const bool amNearer = std::strcmp(color.name, nearer.name) == 0;
    // Away from the surface means towards higher tones in a dark scheme and lower ones in a light
    // scheme.
    const double expansionDir = scheme.isDark ? 1 : -1;
    const double delta = pair.delta;

    double nTone = nearer.tone(scheme);
    double fTone = farther.tone(scheme);
    if (color.background && nearer.contrastCurve && farther.contrastCurve) {
        const double bgTone = color.background(scheme).getTone(scheme);
        const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel);
        const double fContrast = farther.contrastCurve->get(scheme.contrastLevel);
        if (Contrast::ratioOfTones(bgTone, nTone) < nContrast)
            nTone = DynamicColor::foregroundTone(bgTone, nContrast);
        if (Contrast::ratioOfTones(bgTone, fTone) < fContrast)
            fTone = DynamicColor::foregroundTone(bgTone, fContrast);
        // Below normal contrast, tones that already exceed the ratio are recomputed too; otherwise
        // they would keep more contrast than was asked for.
        if (scheme.contrastLevel < 0) {
            nTone = DynamicColor::foregroundTone(bgTone, nContrast);
            fTone = DynamicColor::foregroundTone(bgTone, fContrast);
        }
    }

    // Keep the pair `delta` apart, moving the farther role first and the nearer one if that hits
    // the end of the tone range.
    if ((fTone - nTone) * expansionDir < delta) {
        // With a delta of 10 in a light scheme, 40 and 35 become 40 and 30. For 5 and 3 the
        // farther tone stops at 0, so the nearer one moves to 10.
        fTone = color_utils::clamp(0, 100, nTone + delta * expansionDir);
        if ((fTone - nTone) * expansionDir < delta)
            nTone = color_utils::clamp(0, 100, fTone - delta * expansionDir);
    }

    // Puts both tones on the same side of the band with the delta intact: for a delta of 10, 60
    // and at least 70 in a dark scheme, 49 and at most 39 in a light one.
    const auto moveNearerOutOfBand = [&] {
        if (expansionDir > 0) {
            nTone = 60;
            fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
            nTone = 49;
            fTone = std::min(fTone, nTone + delta * expansionDir);
        }
    };
    if (inAwkwardBand(nTone)) {
        moveNearerOutOfBand();
    } else if (inAwkwardBand(fTone)) {
        // In a light scheme with a delta of 10, 62 and 52 become 49 and 39 when the pair stays
        // together, otherwise 62 and 49.
        if (pair.stayTogether)
            moveNearerOutOfBand();
        else
            fTone = expansionDir > 0 ? 60 : 49;
    }
    return amNearer ? nTone : fTone;
}

} // namespace

// Interpolates between four ratios placed at the levels -1, 0, 0.5 and 1. With 4.5 as normal and 7
// as medium, level 0.25 lies halfway and gives 5.75.
double ContrastCurve::get(double contrastLevel) const
{
    using color_utils::lerp;
    if (contrastLevel <= -1.0)
        return low;
    if (contrastLevel < 0.0)
        return lerp(low, normal, (contrastLevel - (-1)) / 1);
    if (contrastLevel < 0.5)
        return lerp(normal, medium, (contrastLevel - 0) / 0.5);
    if (contrastLevel < 1.0)
        return lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    return high;
}

double DynamicColor::getTone(const DynamicScheme &scheme) const
{
    // A pair is finished here; the handling of `isBackground` and a second background below does
    // not apply to it.
    if (toneDeltaPair)
        return pairedTone(*this, scheme);

    double answer = tone(scheme);
    if (!background || !contrastCurve)
        return answer;

    const double bgTone = background(scheme).getTone(scheme);
    const double desiredRatio = contrastCurve->get(scheme.contrastLevel);
    if (Contrast::ratioOfTones(bgTone, answer) < desiredRatio || scheme.contrastLevel < 0)
        answer = foregroundTone(bgTone, desiredRatio);
    // Leaves the band downwards if 49 still has the wanted contrast, otherwise upwards to 60.
    if (isBackground && inAwkwardBand(answer))
        answer = Contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;

    if (!secondBackground)
        return answer;

    // Drawn on either of two backgrounds: find a tone that clears both.
    const double bgTone1 = background(scheme).getTone(scheme);
    const double bgTone2 = secondBackground(scheme).getTone(scheme);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    if (Contrast::ratioOfTones(upper, answer) >= desiredRatio && Contrast::ratioOfTones(lower, answer) >= desiredRatio)
        return answer;

    // A tone that clears the lighter background from above also clears the darker one, and the
    // reverse holds for the dark option.
    const double lightOption = Contrast::lighter(upper, desiredRatio);
    const double darkOption = Contrast::darker(lower, desiredRatio);
    // One background that prefers light text is enough to choose the light option, with white as
    // the fallback.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0 ? 100 : lightOption;
    // If both options exist, or neither does, the dark one is taken, with black as the last
    // resort.
    const int available = (lightOption != -1) + (darkOption != -1);
    if (available == 1)
        return lightOption != -1 ? lightOption : darkOption;
    return darkOption < 0 ? 0 : darkOption;
}

uint32_t DynamicColor::getArgb(const DynamicScheme &scheme) const
{
    return palette(scheme).tone(getTone(scheme));
}

// Compares the best lighter and the best darker tone. On tone 50 with a ratio of 4.5, white
// reaches only about 4.48 while a near-black tone reaches 4.5, so the dark one wins although light
// is preferred there.
double DynamicColor::foregroundTone(double bgTone, double ratio)
{
    const double lighterTone = Contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = Contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = Contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = Contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // Light text reads better on mid tones, so near-equal ratios go to the lighter tone.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio
                                          && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone
                                                                                            : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// Rounds first, so 59.4 still prefers light text and 59.5 does not.
bool DynamicColor::tonePrefersLightForeground(double tone)
{
    return color_utils::roundHalfUp(tone) < 60.0;
}

} // namespace material
