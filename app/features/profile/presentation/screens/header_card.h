#pragma once

#include "core/theme/app_palette.h"

#include <QColor>

// The profile header card's fixed look, shared by the card, its avatar and its band. The colours
// are the same in the light and the dark theme: the light palette's gradient, its brand indigo
// for the avatar and its amber for the edit badge.
namespace profile_header {

inline QColor cardTopLeft() { return AppPalette::light().gradientStart; }
inline QColor cardBottomRight() { return AppPalette::light().gradientEnd; }
inline QColor avatarColor() { return AppPalette::light().primary; }
inline QColor badgeColor() { return AppPalette::light().accent; }
// White at `opacity`: the texts and marks on the dark card.
inline QColor onCard(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    return white;
}

inline constexpr double kCardRadius = 16;
inline constexpr int kCardPadding = 20;
inline constexpr int kAvatarRadius = 32;
inline constexpr int kAvatarGap = 16;
inline constexpr int kBadgeIconSize = 13;
inline constexpr int kBadgePadding = 5;
inline constexpr int kBadgeBorder = 2;
inline constexpr int kBadgeOverlap = 2;
inline constexpr double kBadgeDiameter = kBadgeIconSize + 2 * (kBadgePadding + kBadgeBorder);
inline constexpr double kPulseGrowth = 0.05;
// Room around the avatar's centre for the scaled circle, the badge and the focus ring.
inline constexpr int kAvatarBox = 42;
// How far from the avatar's centre the glow can reach (spread 4 + about three blur sigmas,
// scaled with the avatar).
inline constexpr int kGlowReach = 96;

} // namespace profile_header
