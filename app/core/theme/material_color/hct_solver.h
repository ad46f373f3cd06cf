#pragma once

#include <cstdint>

namespace material {

// Finds the sRGB colour for an HCT request. When the exact hue/chroma/tone lies outside sRGB, the
// answer keeps hue and tone and takes the largest chroma sRGB has for them.
class HctSolver {
public:
    static uint32_t solveToInt(double hueDegrees, double chroma, double lstar);
};

} // namespace material
