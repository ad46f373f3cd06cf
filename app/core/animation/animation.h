#pragma once

#include <QEasingCurve>

#include <functional>
#include <memory>

class QVariantAnimation;

// The kit's one animation primitive: a number moving between two values on an eased curve,
// paced by the display's frames. Its callback only schedules a repaint (update()); paintEvent
// reads value(). Owned by value by the widget it animates, so it stops when the widget goes.
class Animation {
public:
    using Callback = std::function<void()>;

    Animation();
    ~Animation();
    Animation(const Animation &) = delete;
    Animation &operator=(const Animation &) = delete;

    // Moves from `from` to `to`. With animations switched off it lands on `to` at once (onStep
    // still runs once, synchronously).
    void start(Callback onStep, double from, double to, int durationMs,
               const QEasingCurve &curve = QEasingCurve::OutCubic);
    // Runs 0 to 1 every `periodMs`, for ever (spinners, pulses). With animations off it rests at 0.
    void startLoop(Callback onStep, int periodMs);
    void stop();

    bool animating() const;
    // The current value while running, `idle` otherwise (usually the value it was going to).
    double value(double idle) const;

    // The global switch: false turns every animation started afterwards into a jump to its end
    // (tests, reduced motion). Running ones finish on their own.
    static void setEnabled(bool enabled);
    static bool enabled();

private:
    std::unique_ptr<QVariantAnimation> _animation;
    Callback _onStep;
};

// The standard Material easing curves, as cubic Béziers.
namespace easing {
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2);
QEasingCurve standard();    // 0.2, 0, 0, 1
QEasingCurve fastOutSlowIn(); // 0.4, 0, 0.2, 1
} // namespace easing
