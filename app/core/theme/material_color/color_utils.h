#pragma once

#include <cstdint>

// Colour-space conversions shared by the HCT code: sRGB <-> linear RGB, XYZ and L*.
// Linear components are on a 0..100 scale, as CAM16 expects.
namespace material::color_utils {

inline constexpr uint32_t argbFromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (uint32_t(red & 255) << 16) | (uint32_t(green & 255) << 8) | uint32_t(blue & 255);
}
inline constexpr int redFromArgb(uint32_t argb) { return int((argb >> 16) & 255); }
inline constexpr int greenFromArgb(uint32_t argb) { return int((argb >> 8) & 255); }
inline constexpr int blueFromArgb(uint32_t argb) { return int(argb & 255); }

// Rounds halves towards +infinity, the rounding the reference tables were computed with.
double roundHalfUp(double value);
double clamp(double min, double max, double value);
double lerp(double start, double stop, double amount);
double signum(double value);
double sanitizeDegrees(double degrees);

// 0..255 channel -> linear 0..100, and back (rounded, clamped to 0..255).
double linearized(int rgbComponent);
int delinearized(double rgbComponent);
uint32_t argbFromLinrgb(double r, double g, double b);
uint32_t argbFromXyz(double x, double y, double z);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(uint32_t argb);
// The grey of the given L*.
uint32_t argbFromLstar(double lstar);

} // namespace material::color_utils
