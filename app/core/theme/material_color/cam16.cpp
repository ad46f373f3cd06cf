/*
 * Converts an sRGB colour into its CAM16 appearance in a single pass: channels become linear
 * light, then XYZ, then cone responses that are adapted to the viewing conditions and compressed.
 * Hue, lightness, chroma and the UCS coordinates are derived from those responses. The alpha byte
 * plays no part in the result.
 */
#include "core/theme/material_color/cam16.h"

#include "core/theme/material_color/color_utils.h"
#include "core/theme/material_color/viewing_conditions.h"

#include <cmath>
#include <numbers>

namespace material {

Cam16 Cam16::fromInt(uint32_t argb)
{
    return fromIntInViewingConditions(argb, ViewingConditions::standard());
}

Cam16 Cam16::fromIntInViewingConditions(uint32_t argb, const ViewingConditions &vc)
{
    using namespace color_utils;
    constexpr double pi = std::numbers::pi;
    const double redL = linearized(redFromArgb(argb));
    const double greenL = linearized(greenFromArgb(argb));
    const double blueL = linearized(blueFromArgb(argb));
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;

    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;

    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;

    // The power is taken of the magnitude, because a negative base with a fractional exponent
    // gives NaN; signum() puts the sign back below.
    const double rAF = std::pow((vc.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((vc.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((vc.fl * std::abs(bD)) / 100.0, 0.42);
    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);

    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    // atan2 yields -180..180 degrees, and the hue is kept in 0..360: -90 becomes 270.
    const double hue = sanitizeDegrees((std::atan2(b, a) * 180.0) / pi);
    const double hueRadians = (hue * pi) / 180.0;

    const double ac = p2 * vc.nbb;
    // J is relative to white: an achromatic response equal to `vc.aw` gives exactly 100.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * pi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where a, b and u are all 0 and t becomes
    // 0.
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double c = alpha * std::sqrt(j / 100.0);
    const double m = c * vc.fLRoot;
    const double s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    // Stretches the middle of the scale and keeps its ends: 0 stays 0, 50 becomes about 63, 100
    // stays 100.
    const double jstar = ((1.0 + 100.0 * 0.007) * j) / (1.0 + 0.007 * j);
    const double mstar = (1.0 / 0.0228) * std::log(1.0 + 0.0228 * m);

    Cam16 cam;
    cam.m_hue = hue;
    cam.m_chroma = c;
    cam.m_j = j;
    cam.m_q = q;
    cam.m_m = m;
    cam.m_s = s;
    cam.m_jstar = jstar;
    // The compressed colourfulness is the radius and the hue the angle, so J*, a* and b* can be
    // compared by plain distance.
    cam.m_astar = mstar * std::cos(hueRadians);
    cam.m_bstar = mstar * std::sin(hueRadians);
    return cam;
}

} // namespace material
