/*
 * Builds a complete colour scheme from one seed colour, driven by a single table. Each row ties a
 * role's name and its ColorScheme member to the function that supplies its dynamic colour.
 * schemeTonalSpot() walks the rows and writes each resolved colour through the member pointer,
 * while colorSchemeRoles() hands out the same rows without the functions. A new role therefore
 * needs a ColorScheme member and a row here, and the build stops when the two counts differ.
 */
#include "core/theme/material_color/color_scheme.h"

#include "core/theme/material_color/dynamic_scheme.h"
#include "core/theme/material_color/material_dynamic_colors.h"

#include <array>

namespace material {

namespace {

// One table row: where a colour is stored and where it comes from. It holds plain pointers, so the
// table is a compile-time constant and no DynamicColor is needed until a scheme is built.
struct RoleSource {
    ColorSchemeRole role;
    // Called while a scheme is being built; it returns a reference, so the row neither owns nor
    // copies the colour.
    const DynamicColor &(*color)();
};

// The row order is the order in which colorSchemeRoles() lists the roles. Name, member and
// function must match within a row by hand: the members share one type and so do the functions, so
// a row that pairs `primary` with the colour of `secondary` would still compile.
constexpr RoleSource kRoleSources[] = {
    {{"primary", &ColorScheme::primary}, &MaterialDynamicColors::primary},
    {{"onPrimary", &ColorScheme::onPrimary}, &MaterialDynamicColors::onPrimary},
    {{"primaryContainer", &ColorScheme::primaryContainer}, &MaterialDynamicColors::primaryContainer},
    {{"onPrimaryContainer", &ColorScheme::onPrimaryContainer}, &MaterialDynamicColors::onPrimaryContainer},
    {{"inversePrimary", &ColorScheme::inversePrimary}, &MaterialDynamicColors::inversePrimary},
    {{"secondary", &ColorScheme::secondary}, &MaterialDynamicColors::secondary},
    {{"onSecondary", &ColorScheme::onSecondary}, &MaterialDynamicColors::onSecondary},
    {{"secondaryContainer", &ColorScheme::secondaryContainer}, &MaterialDynamicColors::secondaryContainer},
    {{"onSecondaryContainer", &ColorScheme::onSecondaryContainer}, &MaterialDynamicColors::onSecondaryContainer},
    {{"tertiary", &ColorScheme::tertiary}, &MaterialDynamicColors::tertiary},
    {{"onTertiary", &ColorScheme::onTertiary}, &MaterialDynamicColors::onTertiary},
    {{"tertiaryContainer", &ColorScheme::tertiaryContainer}, &MaterialDynamicColors::tertiaryContainer},
    {{"onTertiaryContainer", &ColorScheme::onTertiaryContainer}, &MaterialDynamicColors::onTertiaryContainer},
    {{"error", &ColorScheme::error}, &MaterialDynamicColors::error},
    {{"onError", &ColorScheme::onError}, &MaterialDynamicColors::onError},
    {{"errorContainer", &ColorScheme::errorContainer}, &MaterialDynamicColors::errorContainer},
    {{"onErrorContainer", &ColorScheme::onErrorContainer}, &MaterialDynamicColors::onErrorContainer},
    {{"background", &ColorScheme::background}, &MaterialDynamicColors::background},
    {{"onBackground", &ColorScheme::onBackground}, &MaterialDynamicColors::onBackground},
    {{"surface", &ColorScheme::surface}, &MaterialDynamicColors::surface},
    {{"onSurface", &ColorScheme::onSurface}, &MaterialDynamicColors::onSurface},
    {{"surfaceVariant", &ColorScheme::surfaceVariant}, &MaterialDynamicColors::surfaceVariant},
    {{"onSurfaceVariant", &ColorScheme::onSurfaceVariant}, &MaterialDynamicColors::onSurfaceVariant},
    {{"surfaceDim", &ColorScheme::surfaceDim}, &MaterialDynamicColors::surfaceDim},
    {{"surfaceBright", &ColorScheme::surfaceBright}, &MaterialDynamicColors::surfaceBright},
    {{"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest}, &MaterialDynamicColors::surfaceContainerLowest},
    {{"surfaceContainerLow", &ColorScheme::surfaceContainerLow}, &MaterialDynamicColors::surfaceContainerLow},
    {{"surfaceContainer", &ColorScheme::surfaceContainer}, &MaterialDynamicColors::surfaceContainer},
    {{"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh}, &MaterialDynamicColors::surfaceContainerHigh},
    {{"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest}, &MaterialDynamicColors::surfaceContainerHighest},
    {{"outline", &ColorScheme::outline}, &MaterialDynamicColors::outline},
    {{"outlineVariant", &ColorScheme::outlineVariant}, &MaterialDynamicColors::outlineVariant},
    {{"shadow", &ColorScheme::shadow}, &MaterialDynamicColors::shadow},
    {{"scrim", &ColorScheme::scrim}, &MaterialDynamicColors::scrim},
    {{"inverseSurface", &ColorScheme::inverseSurface}, &MaterialDynamicColors::inverseSurface},
    {{"inverseOnSurface", &ColorScheme::inverseOnSurface}, &MaterialDynamicColors::inverseOnSurface},
    {{"surfaceTint", &ColorScheme::surfaceTint}, &MaterialDynamicColors::surfaceTint},
    {{"primaryFixed", &ColorScheme::primaryFixed}, &MaterialDynamicColors::primaryFixed},
    {{"primaryFixedDim", &ColorScheme::primaryFixedDim}, &MaterialDynamicColors::primaryFixedDim},
    {{"onPrimaryFixed", &ColorScheme::onPrimaryFixed}, &MaterialDynamicColors::onPrimaryFixed},
    {{"onPrimaryFixedVariant", &ColorScheme::onPrimaryFixedVariant}, &MaterialDynamicColors::onPrimaryFixedVariant},
    {{"secondaryFixed", &ColorScheme::secondaryFixed}, &MaterialDynamicColors::secondaryFixed},
    {{"secondaryFixedDim", &ColorScheme::secondaryFixedDim}, &MaterialDynamicColors::secondaryFixedDim},
    {{"onSecondaryFixed", &ColorScheme::onSecondaryFixed}, &MaterialDynamicColors::onSecondaryFixed},
    {{"onSecondaryFixedVariant", &ColorScheme::onSecondaryFixedVariant}, &MaterialDynamicColors::onSecondaryFixedVariant},
    {{"tertiaryFixed", &ColorScheme::tertiaryFixed}, &MaterialDynamicColors::tertiaryFixed},
    {{"tertiaryFixedDim", &ColorScheme::tertiaryFixedDim}, &MaterialDynamicColors::tertiaryFixedDim},
    {{"onTertiaryFixed", &ColorScheme::onTertiaryFixed}, &MaterialDynamicColors::onTertiaryFixed},
    {{"onTertiaryFixedVariant", &ColorScheme::onTertiaryFixedVariant}, &MaterialDynamicColors::onTertiaryFixedVariant},
};

// Taken from the table itself, so a new row also grows the role list and the size expected by the
// assertion below.
constexpr size_t kRoleCount = std::size(kRoleSources);

// Copies the role half of each row into an array of its own, since a span needs its elements side
// by side and the rows have a function pointer between them. It runs at compile time.
constexpr std::array<ColorSchemeRole, kRoleCount> makeRoles()
{
    std::array<ColorSchemeRole, kRoleCount> roles{};
    for (size_t i = 0; i < kRoleCount; ++i)
        roles[i] = kRoleSources[i].role;
    return roles;
}

// Has static storage, which keeps the span from colorSchemeRoles() valid for the whole run of the
// program.
constexpr std::array<ColorSchemeRole, kRoleCount> kRoles = makeRoles();

// With 49 rows the struct must be 49 * 4 = 196 bytes, so a member added without a row, or one of
// another size, stops the build. Only totals are compared; that each member is listed once depends
// on the rows.
static_assert(sizeof(ColorScheme) == kRoleCount * sizeof(uint32_t), "every ColorScheme member needs a role entry");

} // namespace

// Resolves the roles one by one against the same DynamicScheme. The contrast level works on a
// scale from -1 to 1 with 0 as normal; the contrast curves treat values beyond either end like the
// end itself.
ColorScheme schemeTonalSpot(uint32_t seedArgb, bool isDark, double contrastLevel)
{
    // Shared by all rows: a role's tone may depend on the tone of its background role, so both
    // must see the same theme and contrast level.
    const DynamicScheme scheme = DynamicScheme::tonalSpot(seedArgb, isDark, contrastLevel);
    ColorScheme colors;
    for (const RoleSource &source : kRoleSources)
        colors.*source.role.member = source.color().getArgb(scheme);
    return colors;
}

// A view of the static list, without allocation; callers can pair each name with its member to
// read a scheme generically.
std::span<const ColorSchemeRole> colorSchemeRoles()
{
    return kRoles;
}

} // namespace material
