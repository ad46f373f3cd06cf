#pragma once

#include <array>

namespace material {

// CAM16 viewing conditions. HCT always uses the standard ones: sRGB's D65 white, an adapting
// luminance of 200/pi * Y(L*=50) / 100, a mid-grey background (L* 50) and an average surround.
struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    std::array<double, 3> rgbD{};
    double fl = 0;
    double fLRoot = 0;
    double z = 0;

    static ViewingConditions make(std::array<double, 3> whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);
    static const ViewingConditions &standard();
};

} // namespace material
