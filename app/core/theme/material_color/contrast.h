#pragma once

namespace material {

// WCAG contrast between tones (L* 0..100), and the tones that reach a given ratio.
class Contrast {
public:
    // 1.0 .. 21.0
    static double ratioOfTones(double toneA, double toneB);
    static double ratioOfYs(double y1, double y2);

    // The tone lighter (darker) than `tone` that has at least `ratio` against it, or -1 when none
    // exists within 0..100.
    static double lighter(double tone, double ratio);
    static double darker(double tone, double ratio);
    // As above, but 100 (0) when no tone reaches the ratio.
    static double lighterUnsafe(double tone, double ratio);
    static double darkerUnsafe(double tone, double ratio);
};

} // namespace material
