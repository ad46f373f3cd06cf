/*
 * Maps a text role to the matching field of a TextTheme, with one switch behind both the const and
 * the mutable subscript operator.
 */
#include "core/theme/styles.h"

namespace {

// Style appears only in the return type and cannot be deduced, so callers name both types; a const
// Theme needs a const Style for the reference to bind.
template <typename Theme, typename Style>
Style &pick(Theme &t, TextRole role)
{
    switch (role) {
    case TextRole::displayLarge: return t.displayLarge;
    case TextRole::displayMedium: return t.displayMedium;
    case TextRole::displaySmall: return t.displaySmall;
    case TextRole::headlineLarge: return t.headlineLarge;
    case TextRole::headlineMedium: return t.headlineMedium;
    case TextRole::headlineSmall: return t.headlineSmall;
    case TextRole::titleLarge: return t.titleLarge;
    case TextRole::titleMedium: return t.titleMedium;
    case TextRole::titleSmall: return t.titleSmall;
    case TextRole::bodyLarge: return t.bodyLarge;
    case TextRole::bodyMedium: return t.bodyMedium;
    case TextRole::bodySmall: return t.bodySmall;
    case TextRole::labelLarge: return t.labelLarge;
    case TextRole::labelMedium: return t.labelMedium;
    case TextRole::labelSmall: return t.labelSmall;
    }
    // Reached only by a value outside the enumerators, since each role returns above.
    return t.bodyMedium;
}

} // namespace

const TextStyle &TextTheme::operator[](TextRole role) const
{
    return pick<const TextTheme, const TextStyle>(*this, role);
}

TextStyle &TextTheme::operator[](TextRole role)
{
    return pick<TextTheme, TextStyle>(*this, role);
}
