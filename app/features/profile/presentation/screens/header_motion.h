#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QTransform>

// The profile header's motion, as the header paints it: the entrance, the light band that sweeps
// across the card and the avatar's pulse. Pure functions of their drivers' values, so the frames
// can be checked without a window.
namespace profile_header {

inline constexpr int kEntranceMs = 550;
inline constexpr double kRise = 16;
inline constexpr int kShimmerMs = 2800;
inline constexpr int kPulseMs = 2400;  // each way

// The entrance at `ms` after the header showed: 0 to 1 on an ease-out cubic curve.
double entranceProgress(double ms);
// The band's shift, as a fraction of the card's width, for the shimmer driver's value (0 to 1
// over one cycle): from 1 (just outside on the right) to -1 (outside on the left) in the first
// 55 % of the cycle, easing in and out, then resting outside.
double shimmerShift(double driverValue);
// The avatar's pulse p (0 to 1) for its driver's value t, which runs 0 to 1 and back.
double pulse(double t);
// Shifts a gradient painted over `bounds` sideways by shift × its width, nothing else.
QTransform slideGradient(double shift, const QRectF &bounds);

// A shift of the band as a gradient transform.
struct SlideGradient {
    double shift;
    QTransform transform(const QRectF &bounds) const { return slideGradient(shift, bounds); }
};

// The band across the card, unshifted: white at opacity 0, 0, 0.22, 0, 0 at the stops 0,
// kBandStart, kBandCentre, kBandEnd and 1. Clear outside kBandStart..kBandEnd, and the edge
// colours continue beyond the ends.
inline constexpr double kBandStart = 0.35;
inline constexpr double kBandCentre = 0.5;
inline constexpr double kBandEnd = 0.65;
inline constexpr double kBandOpacity = 0.22;
QLinearGradient bandGradient(const QRectF &bounds);
// Whether any of the band is on the card at `shift`.
bool bandOnCard(double shift);
// The band's colour at horizontal position `x` of a card over `bounds` for a shift: the gradient
// above, moved by slideGradient.
QColor bandColorAt(double x, double shift, const QRectF &bounds);

} // namespace profile_header
