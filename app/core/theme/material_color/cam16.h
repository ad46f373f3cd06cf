#pragma once

#include <cstdint>

namespace material {

struct ViewingConditions;

// A colour's appearance in CAM16: hue (degrees), chroma, lightness J, brightness Q, colourfulness M,
// saturation s, and the CAM16-UCS coordinates J*, a*, b*.
class Cam16 {
public:
    static Cam16 fromInt(uint32_t argb);
    static Cam16 fromIntInViewingConditions(uint32_t argb, const ViewingConditions &vc);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double j() const { return m_j; }
    double q() const { return m_q; }
    double m() const { return m_m; }
    double s() const { return m_s; }
    double jstar() const { return m_jstar; }
    double astar() const { return m_astar; }
    double bstar() const { return m_bstar; }

private:
    double m_hue = 0;
    double m_chroma = 0;
    double m_j = 0;
    double m_q = 0;
    double m_m = 0;
    double m_s = 0;
    double m_jstar = 0;
    double m_astar = 0;
    double m_bstar = 0;
};

} // namespace material
