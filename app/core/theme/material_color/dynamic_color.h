#pragma once

#include <cstdint>
#include <optional>

namespace material {

struct DynamicScheme;
class TonalPalette;

// Minimum contrast ratios for contrast levels -1, 0, 0.5 and 1; linear in between.
struct ContrastCurve {
    double low;
    double normal;
    double medium;
    double high;

    double get(double contrastLevel) const;
};

struct DynamicColor;

enum class TonePolarity { Nearer, Lighter, Darker };

// Two roles whose tones must stay `delta` apart: `Nearer` puts roleA closer to the surface tone,
// `Lighter` / `Darker` make roleA the lighter / darker one.
struct ToneDeltaPair {
    const DynamicColor &(*roleA)();
    const DynamicColor &(*roleB)();
    double delta;
    TonePolarity polarity;
    // When the farther role must leave the 50..60 band (too little contrast for both black and
    // white text), the nearer one moves with it.
    bool stayTogether;
};

// A colour role: a palette and a tone rule, adjusted so the role keeps its contrast against the
// role(s) it is drawn on.
struct DynamicColor {
    using PaletteFn = const TonalPalette &(*)(const DynamicScheme &);
    using ToneFn = double (*)(const DynamicScheme &);
    using BackgroundFn = const DynamicColor &(*)(const DynamicScheme &);

    const char *name;
    PaletteFn palette;
    ToneFn tone;
    bool isBackground = false;
    BackgroundFn background = nullptr;
    BackgroundFn secondBackground = nullptr;
    std::optional<ContrastCurve> contrastCurve = std::nullopt;
    std::optional<ToneDeltaPair> toneDeltaPair = std::nullopt;

    double getTone(const DynamicScheme &scheme) const;
    uint32_t getArgb(const DynamicScheme &scheme) const;

    // The tone with at least `ratio` against `bgTone`, on the side the background favours.
    static double foregroundTone(double bgTone, double ratio);
    static bool tonePrefersLightForeground(double tone);
};

} // namespace material
