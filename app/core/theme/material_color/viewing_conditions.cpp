/*
 * Precomputes the CAM16 terms that depend on the surroundings and not on the colour being
 * converted. make() works in one pass whose order matters: the white point's cone responses feed
 * the adaptation factors, the luminance feeds fl, and the white's achromatic response aw needs
 * both of these plus nbb. standard() runs it once with fixed inputs and keeps the result.
 */
#include "core/theme/material_color/viewing_conditions.h"

#include "core/theme/material_color/color_utils.h"

#include <cmath>
#include <numbers>

namespace material {

ViewingConditions ViewingConditions::make(std::array<double, 3> whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    using color_utils::lerp;
    const auto &xyz = whitePoint;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    const double f = 0.8 + surround / 10.0;
    // The surround picks the segment: 2.0 gives f = 1.0 and so c = 0.69, while 0 gives f = 0.8 and
    // c = 0.525.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = d > 1.0 ? 1.0 : d < 0.0 ? 0.0 : d;

    ViewingConditions vc;
    vc.nc = f;
    vc.c = c;
    // Full adaptation, d = 1, scales each channel of the white to 100; d = 0 leaves the channels
    // as they are.
    vc.rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.fLRoot = std::pow(vc.fl, 0.25);
    // The background must be lighter than black, as n = 0 would make nbb divide by zero.
    vc.n = color_utils::yFromLstar(backgroundLstar) / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    const std::array<double, 3> white = {rW, gW, bW};
    std::array<double, 3> rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow((vc.fl * vc.rgbD[i] * white[i]) / 100.0, 0.42);
        rgbA[i] = (400.0 * factor) / (factor + 27.13);
    }
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

const ViewingConditions &ViewingConditions::standard()
{
    static const ViewingConditions vc = make({95.047, 100.0, 108.883},
                                             (200.0 / std::numbers::pi) * color_utils::yFromLstar(50.0) / 100.0,
                                             50.0, 2.0, false);
    return vc;
}

} // namespace material
