#pragma once

// The profile header card's fixed look, shared by the card, its avatar and its band. Its colours,
// the same in the light and the dark theme, are in fixed_colors.h.
namespace profile_header {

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
