/*
 * Converts between sRGB channels, linear light, XYZ and L*, with a few numeric helpers for the
 * colour code. Linear and Y values run from 0 to 100, while the curves inside work on 0 to 1,
 * hence the factors of 100 on the way in and out.
 */
#include "core/theme/material_color/color_utils.h"

#include <algorithm>
#include <cmath>

namespace material::color_utils {

namespace {

// The point where the cube root and the straight line of labF() meet: both give 6/29 there, so the
// curve has no jump.
constexpr double kLabE = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

double labF(double t)
{
    return t > kLabE ? std::pow(t, 1.0 / 3.0) : (kLabKappa * t + 16) / 116;
}

// Inverse of labF(). The input is on the curve's output scale, so its cube is what gets compared
// with the threshold.
double labInvf(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kLabE ? ft3 : (116 * ft - 16) / kLabKappa;
}

} // namespace

// Goes up first and steps back if that was too far: 2.4 gives 2, 2.5 gives 3, and -2.5 gives -2,
// where std::round would give -3.
double roundHalfUp(double value)
{
    double rounded = std::ceil(value);
    if (rounded - 0.5 > value)
        rounded -= 1.0;
    return rounded;
}

// The bounds come first here, unlike std::clamp, which takes the value first.
double clamp(double min, double max, double value)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

double signum(double value)
{
    if (value < 0)
        return -1.0;
    return value == 0 ? 0.0 : 1.0;
}

// fmod keeps the sign of its input, so negative angles need one more turn: -450 becomes -90, then
// 270.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

double linearized(int rgbComponent)
{
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Colours outside sRGB end at the nearest channel limit: a linear 120 gives 255 and a negative
// value 0.
int delinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    const double delinear = normalized <= 0.0031308 ? normalized * 12.92
                                                    : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return int(std::clamp(roundHalfUp(delinear * 255.0), 0.0, 255.0));
}

uint32_t argbFromLinrgb(double r, double g, double b)
{
    return argbFromRgb(delinearized(r), delinearized(g), delinearized(b));
}

uint32_t argbFromXyz(double x, double y, double z)
{
    const double r = 3.2413774792388685 * x - 1.5376652402851851 * y - 0.49885366846268053 * z;
    const double g = -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585616912061 * z;
    const double b = 0.05562093689691305 * x - 0.20395524564742123 * y + 1.0571799111220335 * z;
    return argbFromLinrgb(r, g, b);
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(uint32_t argb)
{
    const double y = 0.2126 * linearized(redFromArgb(argb)) + 0.7152 * linearized(greenFromArgb(argb))
                     + 0.0722 * linearized(blueFromArgb(argb));
    return 116.0 * labF(y / 100.0) - 16.0;
}

// L* 50 is a Y of about 18.4, which gives 119 in all three channels.
uint32_t argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

} // namespace material::color_utils
