/*
 * Defines the Material colour roles, each as a function returning one shared static DynamicColor.
 * A role stores rules, not a colour: palette, tone and background are functions evaluated against
 * a DynamicScheme passed later, so the same objects serve light and dark schemes at any contrast
 * level. Roles name one another by function pointer, so the two roles of a tone pair can refer to
 * each other without either being built first. The tones are starting points; contrast curves and
 * tone pairs are the limits they must meet.
 */
#include "core/theme/material_color/material_dynamic_colors.h"

#include "core/theme/material_color/dynamic_scheme.h"

namespace material {

namespace {

const TonalPalette &primaryPalette(const DynamicScheme &s) { return s.primaryPalette; }
const TonalPalette &secondaryPalette(const DynamicScheme &s) { return s.secondaryPalette; }
const TonalPalette &tertiaryPalette(const DynamicScheme &s) { return s.tertiaryPalette; }
const TonalPalette &neutralPalette(const DynamicScheme &s) { return s.neutralPalette; }
const TonalPalette &neutralVariantPalette(const DynamicScheme &s) { return s.neutralVariantPalette; }
const TonalPalette &errorPalette(const DynamicScheme &s) { return s.errorPalette; }

// Light comes first: byMode<40, 80> is 40 in light mode and 80 in dark. The tones are template
// arguments because a ToneFn is a plain function pointer and cannot carry captured values.
template <int Light, int Dark>
double byMode(const DynamicScheme &s)
{
    return s.isDark ? Dark : Light;
}

// A background that does not depend on the scheme.
template <const DynamicColor &(*Role)()>
const DynamicColor &on(const DynamicScheme &)
{
    // Role runs when the background is asked for, not when the role that uses it is built.
    return Role();
}

} // namespace

// The surface that leaves content the least contrast. Light mode draws dark content, so the
// darkest surface counts: surfaceDim at 87, below surfaceContainerHighest at 90. Dark mode is the
// reverse, surfaceBright at 24 against 22. New surface tones must keep this order.
const DynamicColor &MaterialDynamicColors::highestSurface(const DynamicScheme &scheme)
{
    return scheme.isDark ? surfaceBright() : surfaceDim();
}

const DynamicColor &MaterialDynamicColors::background()
{
    // Initialised on the first call, which C++ makes thread-safe, and alive until program exit, so
    // callers may keep the reference.
    static const DynamicColor color{
        .name = "background",
        .palette = neutralPalette,
        .tone = byMode<98, 6>,
        .isBackground = true,
    };
    return color;
}

// The curve is looser than onSurface's although the tones match. 10 on 98 is about 16:1 and 90 on
// 6 about 14:1, so the base tones meet even its top value of 7.
const DynamicColor &MaterialDynamicColors::onBackground()
{
    static const DynamicColor color{
        .name = "on_background",
        .palette = neutralPalette,
        .tone = byMode<10, 90>,
        .background = on<background>,
        .contrastCurve = ContrastCurve{3, 3, 4.5, 7},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surface()
{
    static const DynamicColor color{
        .name = "surface",
        .palette = neutralPalette,
        .tone = byMode<98, 6>,
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceDim()
{
    static const DynamicColor color{
        .name = "surface_dim",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            // The curve interpolates tones here, not contrast ratios: at level 0.25 the light tone
            // is halfway between 87 and 80, so 83.5. In dark mode the role equals surface.
            return s.isDark ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel);
        },
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceBright()
{
    static const DynamicColor color{
        .name = "surface_bright",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            // The counterpart of surfaceDim: equal to surface in light mode, rising with contrast
            // in dark mode, to 31.5 at level 0.75.
            return s.isDark ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel) : 98.0;
        },
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceContainerLowest()
{
    static const DynamicColor color{
        .name = "surface_container_lowest",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            // Moves away from the other containers as contrast rises: in dark mode it sinks from 4
            // to 0 while they get lighter.
            return s.isDark ? ContrastCurve{4, 4, 2, 0}.get(s.contrastLevel) : 100.0;
        },
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceContainerLow()
{
    static const DynamicColor color{
        .name = "surface_container_low",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            return s.isDark ? ContrastCurve{10, 10, 11, 12}.get(s.contrastLevel)
                            : ContrastCurve{96, 96, 96, 95}.get(s.contrastLevel);
        },
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceContainer()
{
    static const DynamicColor color{
        .name = "surface_container",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            // Has to stay between surfaceContainerLow and surfaceContainerHigh at each level: 96,
            // 94, 92 in light mode and 10, 12, 17 in dark at level 0.
            return s.isDark ? ContrastCurve{12, 12, 16, 20}.get(s.contrastLevel)
                            : ContrastCurve{94, 94, 92, 90}.get(s.contrastLevel);
        },
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceContainerHigh()
{
    static const DynamicColor color{
        .name = "surface_container_high",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            return s.isDark ? ContrastCurve{17, 17, 21, 25}.get(s.contrastLevel)
                            : ContrastCurve{92, 92, 88, 85}.get(s.contrastLevel);
        },
        .isBackground = true,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::surfaceContainerHighest()
{
    static const DynamicColor color{
        .name = "surface_container_highest",
        .palette = neutralPalette,
        .tone = [](const DynamicScheme &s) {
            // The last step of the container ladder. From level 0 to 1 its distance to
            // surfaceContainerLowest grows from 10 to 20 tones in light mode and from 18 to 30 in
            // dark.
            return s.isDark ? ContrastCurve{22, 22, 26, 30}.get(s.contrastLevel)
                            : ContrastCurve{90, 90, 84, 80}.get(s.contrastLevel);
        },
        .isBackground = true,
    };
    return color;
}

// Measured on highestSurface, so the other surface containers leave it more contrast. 10 on 87
// gives about 12:1, above the 7 of level 0. The 21 of level 1 is black on white, the largest ratio
// there is.
const DynamicColor &MaterialDynamicColors::onSurface()
{
    static const DynamicColor color{
        .name = "on_surface",
        .palette = neutralPalette,
        .tone = byMode<10, 90>,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// onSurfaceVariant is measured on highestSurface, not on this role, so changing these tones does
// not adjust it.
const DynamicColor &MaterialDynamicColors::surfaceVariant()
{
    static const DynamicColor color{
        .name = "surface_variant",
        .palette = neutralVariantPalette,
        .tone = byMode<90, 30>,
        .isBackground = true,
    };
    return color;
}

// 30 on 87 is about 6.7:1 and meets 4.5. At level 0.5 surfaceDim drops to 80, which leaves about
// 5.5:1 where the curve asks for 7, so the tone has to go darker.
const DynamicColor &MaterialDynamicColors::onSurfaceVariant()
{
    static const DynamicColor color{
        .name = "on_surface_variant",
        .palette = neutralVariantPalette,
        .tone = byMode<30, 80>,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::inverseSurface()
{
    static const DynamicColor color{
        .name = "inverse_surface",
        .palette = neutralPalette,
        .tone = byMode<20, 90>,
        .isBackground = true,
    };
    return color;
}

// Measured on inverseSurface: 95 on 20 gives about 11.6:1 and 20 on 90 about 10.2:1, both above
// the 7 of level 0.
const DynamicColor &MaterialDynamicColors::inverseOnSurface()
{
    static const DynamicColor color{
        .name = "inverse_on_surface",
        .palette = neutralPalette,
        .tone = byMode<95, 20>,
        .background = on<inverseSurface>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// 50 on 87 is about 3.2:1, just above the 3 asked at level 0; a surfaceDim of 84 would already
// fall short of it.
const DynamicColor &MaterialDynamicColors::outline()
{
    static const DynamicColor color{
        .name = "outline",
        .palette = neutralVariantPalette,
        .tone = byMode<50, 60>,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1.5, 3, 4.5, 7},
    };
    return color;
}

// Any two tones meet a ratio of 1, so up to level 0 the line may be faint: 80 on 87 is about
// 1.2:1. From there the curve climbs to 3 at level 0.5.
const DynamicColor &MaterialDynamicColors::outlineVariant()
{
    static const DynamicColor color{
        .name = "outline_variant",
        .palette = neutralVariantPalette,
        .tone = byMode<80, 30>,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
    };
    return color;
}

// Tone 0 is black whatever the palette's hue, and without a background or curve no contrast rule
// moves it.
const DynamicColor &MaterialDynamicColors::shadow()
{
    static const DynamicColor color{
        .name = "shadow",
        .palette = neutralPalette,
        .tone = byMode<0, 0>,
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::scrim()
{
    static const DynamicColor color{
        .name = "scrim",
        .palette = neutralPalette,
        .tone = byMode<0, 0>,
    };
    return color;
}

// Starts from primary's palette and tones but has no curve or tone pair, so the two differ once
// contrast moves primary.
const DynamicColor &MaterialDynamicColors::surfaceTint()
{
    static const DynamicColor color{
        .name = "surface_tint",
        .palette = primaryPalette,
        .tone = byMode<40, 80>,
        .isBackground = true,
    };
    return color;
}

// 40 on 87 is about 4.6:1, barely above the 4.5 of level 0, so a small change to either tone makes
// the curve bite. primaryContainer holds the same pair, and both copies must agree on order, delta
// and polarity.
const DynamicColor &MaterialDynamicColors::primary()
{
    static const DynamicColor color{
        .name = "primary",
        .palette = primaryPalette,
        .tone = byMode<40, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = ToneDeltaPair{primaryContainer, primary, 10, TonePolarity::Nearer, false},
    };
    return color;
}

// Measured on primary itself, so moving primary changes what this role has to meet. At light
// mode's tone 100 it is white and the palette's hue no longer shows.
const DynamicColor &MaterialDynamicColors::onPrimary()
{
    static const DynamicColor color{
        .name = "on_primary",
        .palette = primaryPalette,
        .tone = byMode<100, 20>,
        .background = on<primary>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// Up to level 0 the curve asks nothing, and 90 on 87 is only about 1.1:1. Level 0.5 asks for 3:1
// on a surfaceDim of 80; white reaches 1.7, so the container has to drop to about 46. Primary then
// needs 7:1, about 23, still more than 10 away.
const DynamicColor &MaterialDynamicColors::primaryContainer()
{
    static const DynamicColor color{
        .name = "primary_container",
        .palette = primaryPalette,
        .tone = byMode<90, 30>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{primaryContainer, primary, 10, TonePolarity::Nearer, false},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onPrimaryContainer()
{
    static const DynamicColor color{
        .name = "on_primary_container",
        .palette = primaryPalette,
        .tone = byMode<30, 90>,
        .background = on<primaryContainer>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// Primary's two tones swapped to suit inverseSurface: 80 on 20 is about 7.7:1 and 40 on 90 about
// 5:1.
const DynamicColor &MaterialDynamicColors::inversePrimary()
{
    static const DynamicColor color{
        .name = "inverse_primary",
        .palette = primaryPalette,
        .tone = byMode<80, 40>,
        .background = on<inverseSurface>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
    };
    return color;
}

// Tones, curve and pair settings repeat primary's, so the palette is what separates them. Change
// both together to keep their lightness equal.
const DynamicColor &MaterialDynamicColors::secondary()
{
    static const DynamicColor color{
        .name = "secondary",
        .palette = secondaryPalette,
        .tone = byMode<40, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = ToneDeltaPair{secondaryContainer, secondary, 10, TonePolarity::Nearer, false},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onSecondary()
{
    static const DynamicColor color{
        .name = "on_secondary",
        .palette = secondaryPalette,
        .tone = byMode<100, 20>,
        .background = on<secondary>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// As roleA of a Nearer pair, this is the role closer to the surface tone, and secondary the
// farther one.
const DynamicColor &MaterialDynamicColors::secondaryContainer()
{
    static const DynamicColor color{
        .name = "secondary_container",
        .palette = secondaryPalette,
        .tone = byMode<90, 30>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{secondaryContainer, secondary, 10, TonePolarity::Nearer, false},
    };
    return color;
}

// When contrast takes secondaryContainer from 90 to about 46, tone 30 is left with about 1.8:1 on
// it, so the starting tone alone is no guide to the result.
const DynamicColor &MaterialDynamicColors::onSecondaryContainer()
{
    static const DynamicColor color{
        .name = "on_secondary_container",
        .palette = secondaryPalette,
        .tone = byMode<30, 90>,
        .background = on<secondaryContainer>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// With the same tones as primary and secondary, it differs through its palette, whose hue
// tonalSpot puts 60 degrees past the seed's.
const DynamicColor &MaterialDynamicColors::tertiary()
{
    static const DynamicColor color{
        .name = "tertiary",
        .palette = tertiaryPalette,
        .tone = byMode<40, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = ToneDeltaPair{tertiaryContainer, tertiary, 10, TonePolarity::Nearer, false},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onTertiary()
{
    static const DynamicColor color{
        .name = "on_tertiary",
        .palette = tertiaryPalette,
        .tone = byMode<100, 20>,
        .background = on<tertiary>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::tertiaryContainer()
{
    static const DynamicColor color{
        .name = "tertiary_container",
        .palette = tertiaryPalette,
        .tone = byMode<90, 30>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{tertiaryContainer, tertiary, 10, TonePolarity::Nearer, false},
    };
    return color;
}

// The curve is looser than onTertiary's, 4.5 against 7 at level 0; 30 on 90 and 90 on 30 both give
// about 7.2:1.
const DynamicColor &MaterialDynamicColors::onTertiaryContainer()
{
    static const DynamicColor color{
        .name = "on_tertiary_container",
        .palette = tertiaryPalette,
        .tone = byMode<30, 90>,
        .background = on<tertiaryContainer>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// tonalSpot builds the error palette from constants, so the hue stays the same for any seed, while
// the tone still follows mode and contrast.
const DynamicColor &MaterialDynamicColors::error()
{
    static const DynamicColor color{
        .name = "error",
        .palette = errorPalette,
        .tone = byMode<40, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = ToneDeltaPair{errorContainer, error, 10, TonePolarity::Nearer, false},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onError()
{
    static const DynamicColor color{
        .name = "on_error",
        .palette = errorPalette,
        .tone = byMode<100, 20>,
        .background = on<error>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// Starts 50 tones from error in both modes, so the gap of 10 matters only if contrast draws the
// two together.
const DynamicColor &MaterialDynamicColors::errorContainer()
{
    static const DynamicColor color{
        .name = "error_container",
        .palette = errorPalette,
        .tone = byMode<90, 30>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{errorContainer, error, 10, TonePolarity::Nearer, false},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onErrorContainer()
{
    static const DynamicColor color{
        .name = "on_error_container",
        .palette = errorPalette,
        .tone = byMode<30, 90>,
        .background = on<errorContainer>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// Starts at 90 in both modes, but highestSurface still depends on the mode. At level 0.5 the curve
// asks for 3:1, which 90 on 29 meets in dark mode and 90 on 80 does not in light mode, so there
// the modes part.
const DynamicColor &MaterialDynamicColors::primaryFixed()
{
    static const DynamicColor color{
        .name = "primary_fixed",
        .palette = primaryPalette,
        .tone = byMode<90, 90>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{primaryFixed, primaryFixedDim, 10, TonePolarity::Lighter, true},
    };
    return color;
}

// 80 is exactly 10 below primaryFixed, so the base tones satisfy the pair with nothing to spare,
// and moving either one alone towards the other breaks it.
const DynamicColor &MaterialDynamicColors::primaryFixedDim()
{
    static const DynamicColor color{
        .name = "primary_fixed_dim",
        .palette = primaryPalette,
        .tone = byMode<80, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{primaryFixed, primaryFixedDim, 10, TonePolarity::Lighter, true},
    };
    return color;
}

// Content may lie on either fixed tone, so both are given. The dim one is the tighter for dark
// text: 10 on 80 is about 10:1, on 90 about 13:1.
const DynamicColor &MaterialDynamicColors::onPrimaryFixed()
{
    static const DynamicColor color{
        .name = "on_primary_fixed",
        .palette = primaryPalette,
        .tone = byMode<10, 10>,
        .background = on<primaryFixedDim>,
        .secondBackground = on<primaryFixed>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// 30 on 80 is about 5.5:1, enough for the 4.5 of level 0 but not for the 7 of level 0.5.
const DynamicColor &MaterialDynamicColors::onPrimaryFixedVariant()
{
    static const DynamicColor color{
        .name = "on_primary_fixed_variant",
        .palette = primaryPalette,
        .tone = byMode<30, 30>,
        .background = on<primaryFixedDim>,
        .secondBackground = on<primaryFixed>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::secondaryFixed()
{
    static const DynamicColor color{
        .name = "secondary_fixed",
        .palette = secondaryPalette,
        .tone = byMode<90, 90>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{secondaryFixed, secondaryFixedDim, 10, TonePolarity::Lighter, true},
    };
    return color;
}

// roleA of a Lighter pair is the lighter role, so swapping the two names would reverse which one
// is dim.
const DynamicColor &MaterialDynamicColors::secondaryFixedDim()
{
    static const DynamicColor color{
        .name = "secondary_fixed_dim",
        .palette = secondaryPalette,
        .tone = byMode<80, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{secondaryFixed, secondaryFixedDim, 10, TonePolarity::Lighter, true},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onSecondaryFixed()
{
    static const DynamicColor color{
        .name = "on_secondary_fixed",
        .palette = secondaryPalette,
        .tone = byMode<10, 10>,
        .background = on<secondaryFixedDim>,
        .secondBackground = on<secondaryFixed>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onSecondaryFixedVariant()
{
    static const DynamicColor color{
        .name = "on_secondary_fixed_variant",
        .palette = secondaryPalette,
        .tone = byMode<30, 30>,
        .background = on<secondaryFixedDim>,
        .secondBackground = on<secondaryFixed>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::tertiaryFixed()
{
    static const DynamicColor color{
        .name = "tertiary_fixed",
        .palette = tertiaryPalette,
        .tone = byMode<90, 90>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{tertiaryFixed, tertiaryFixedDim, 10, TonePolarity::Lighter, true},
    };
    return color;
}

// In dark mode 80 on surfaceBright's 34 still gives about 4.7:1 at level 1, so the curve is met
// without a move.
const DynamicColor &MaterialDynamicColors::tertiaryFixedDim()
{
    static const DynamicColor color{
        .name = "tertiary_fixed_dim",
        .palette = tertiaryPalette,
        .tone = byMode<80, 80>,
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = ToneDeltaPair{tertiaryFixed, tertiaryFixedDim, 10, TonePolarity::Lighter, true},
    };
    return color;
}

const DynamicColor &MaterialDynamicColors::onTertiaryFixed()
{
    static const DynamicColor color{
        .name = "on_tertiary_fixed",
        .palette = tertiaryPalette,
        .tone = byMode<10, 10>,
        .background = on<tertiaryFixedDim>,
        .secondBackground = on<tertiaryFixed>,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// The curve is looser than onTertiaryFixed's because a starting tone of 30 reaches only about
// 5.5:1 on 80, below the 7 asked there at level 0.
const DynamicColor &MaterialDynamicColors::onTertiaryFixedVariant()
{
    static const DynamicColor color{
        .name = "on_tertiary_fixed_variant",
        .palette = tertiaryPalette,
        .tone = byMode<30, 30>,
        .background = on<tertiaryFixedDim>,
        .secondBackground = on<tertiaryFixed>,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

} // namespace material
