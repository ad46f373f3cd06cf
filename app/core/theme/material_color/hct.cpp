/*
 * Builds colours from an ARGB value or from solved coordinates, both through one constructor.
 */
#include "core/theme/material_color/hct.h"

#include "core/theme/material_color/cam16.h"
#include "core/theme/material_color/color_utils.h"
#include "core/theme/material_color/hct_solver.h"

namespace material {

Hct Hct::from(double hue, double chroma, double tone)
{
    // Coordinates are measured again from the solved colour, so chroma may come out below the
    // request.
    return Hct(HctSolver::solveToInt(hue, chroma, tone));
}

Hct Hct::fromInt(uint32_t argb)
{
    return Hct(argb);
}

Hct::Hct(uint32_t argb)
    : m_argb(argb)
{
    const Cam16 cam = Cam16::fromInt(argb);
    m_hue = cam.hue();
    m_chroma = cam.chroma();
    m_tone = color_utils::lstarFromArgb(argb);
}

} // namespace material
