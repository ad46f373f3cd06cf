#pragma once

#include <QEasingCurve>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QVariantAnimation;
class QWidget;

// The kit's one animation primitive: a number moving between two values on an eased curve,
// paced by the display's frames. Its callback only schedules a repaint (update()); paintEvent
// reads value(). Owned by value by the widget it animates, so it stops when the widget goes.
//
// Given its widget, it rests while nobody can see the result: while the widget is hidden (its
// page is not the current one, say), its window is minimised or the window system does not show
// the window (unmapped) it pauses, and it resumes from the same point when the widget can be seen
// again.
class Animation {
public:
    using Callback = std::function<void()>;

    // `widget`: the one whose paint reads the value (nothing: it always runs).
    explicit Animation(QWidget *widget = nullptr);
    ~Animation();
    Animation(const Animation &) = delete;
    Animation &operator=(const Animation &) = delete;

    // Moves from `from` to `to`. With animations switched off it lands on `to` at once (onStep
    // still runs once, synchronously).
    void start(Callback onStep, double from, double to, int durationMs,
               const QEasingCurve &curve = QEasingCurve::OutCubic);
    // What a loop shows: a progress indicator keeps turning when the desktop asks for less
    // motion (it is the only sign that work goes on); a decorative loop (a pulse, a shimmer) rests.
    enum class Loop { decorative, progress };

    // Runs 0 to 1 every `periodMs`, for ever (spinners, pulses). With animations off, and a
    // decorative loop while motion is reduced, it rests at 0 (value() gives the idle value).
    void startLoop(Callback onStep, int periodMs, Loop kind = Loop::decorative);
    void stop();

    // Running, paused included.
    bool animating() const;
    // Paused while its widget cannot be seen.
    bool paused() const;
    // The current value while running, `idle` otherwise (usually the value it was going to).
    double value(double idle) const;

    // The global switch: false turns every animation started afterwards into a jump to its end
    // and every loop into rest (tests). Running ones finish on their own.
    static void setEnabled(bool enabled);
    // The desktop asks for less motion: transitions jump to their end, decorative loops rest,
    // progress loops go on. Takes effect at once, on running animations too, and undoes itself
    // when switched off again (resting loops start again).
    static void setReducedMotion(bool reduced);
    static bool reducedMotion();
    // Whether transitions animate: switched on and motion not reduced.
    static bool enabled();

private:
    class Watcher;

    bool loopMayRun() const;
    void runLoop();
    void dropDriver();
    void begin();
    void follow();
    void applyMotion();

    QPointer<QWidget> _widget;
    std::unique_ptr<QVariantAnimation> _animation;
    std::unique_ptr<Watcher> _watcher;
    Callback _onStep;
    // A loop started and not stopped: it runs, or rests while motion is reduced.
    std::optional<std::pair<int, Loop>> _loop;
};

// The standard Material easing curves, as cubic Béziers.
namespace easing {
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2);
QEasingCurve standard();    // 0.2, 0, 0, 1
QEasingCurve fastOutSlowIn(); // 0.4, 0, 0.2, 1
} // namespace easing
