#include "core/animation/animation.h"

#include <QEvent>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {
bool g_enabled = true;
bool g_reduced = false;

// Every animation alive, so a change of the desktop's motion setting reaches running ones.
std::vector<Animation *> &live()
{
    static std::vector<Animation *> all;
    return all;
}

// The callback may restart or destroy the animation: run a copy.
void run(const Animation::Callback &callback)
{
    if (callback) {
        const Animation::Callback copy = callback;
        copy();
    }
}

// Whether anything `widget` paints can reach the screen. A window can also be unmapped behind
// Qt's back (a window manager iconifying it, another desktop): then it is not exposed.
bool canBeSeen(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const QWindow *native = window->windowHandle();
    return widget->isVisible() && !(window->windowState() & Qt::WindowMinimized)
        && (!native || native->isExposed());
}
} // namespace

// Follows what decides whether the widget can be seen: its own showing and hiding (an ancestor
// hidden or shown reaches it too), its window's minimising and its native window's exposure. The
// widget keeps its window while it animates.
class Animation::Watcher : public QObject {
public:
    Watcher(Animation *owner, QWidget *widget) : _owner(owner), _widget(widget), _window(widget->window())
    {
        _widget->installEventFilter(this);
        if (_window != _widget)
            _window->installEventFilter(this);
        watchNativeWindow();
    }

    ~Watcher() override
    {
        if (_widget)
            _widget->removeEventFilter(this);
        if (_window)
            _window->removeEventFilter(this);
        if (_native)
            _native->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (watched == _widget || watched == _window) {
                watchNativeWindow();  // created at the first show
                _owner->follow();
            }
            break;
        case QEvent::Expose:
            if (watched == _native)  // isExposed() already tells the new state
                _owner->follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchNativeWindow()
    {
        if (_native || !_window || !_window->windowHandle())
            return;
        _native = _window->windowHandle();
        _native->installEventFilter(this);
    }

    Animation *_owner;
    QPointer<QWidget> _widget;
    QPointer<QWidget> _window;
    QPointer<QWindow> _native;
};

Animation::Animation(QWidget *widget) : _widget(widget)
{
    live().push_back(this);
}

Animation::~Animation()
{
    stop();
    std::erase(live(), this);
}

void Animation::start(Callback onStep, double from, double to, int durationMs, const QEasingCurve &curve)
{
    stop();
    _onStep = std::move(onStep);
    if (!enabled() || durationMs <= 0 || from == to) {
        run(_onStep);
        return;
    }
    _animation = std::make_unique<QVariantAnimation>();
    _animation->setStartValue(from);
    _animation->setEndValue(to);
    _animation->setDuration(durationMs);
    _animation->setEasingCurve(curve);
    QObject::connect(_animation.get(), &QVariantAnimation::valueChanged, [this] {
        run(_onStep);
    });
    QObject::connect(_animation.get(), &QVariantAnimation::finished, [this] {
        // The last frame has been scheduled; drop the driver so value() reports the idle value.
        _watcher.reset();
        if (auto *done = _animation.release())
            done->deleteLater();
        run(_onStep);
    });
    begin();
}

void Animation::startLoop(Callback onStep, int periodMs, Loop kind)
{
    stop();
    _onStep = std::move(onStep);
    if (periodMs <= 0) {
        run(_onStep);
        return;
    }
    _loop = std::pair(periodMs, kind);
    if (!loopMayRun()) {
        run(_onStep);
        return;
    }
    runLoop();
}

bool Animation::loopMayRun() const
{
    return g_enabled && _loop && (!g_reduced || _loop->second == Loop::progress);
}

void Animation::runLoop()
{
    _animation = std::make_unique<QVariantAnimation>();
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(_loop->first);
    _animation->setLoopCount(-1);
    QObject::connect(_animation.get(), &QVariantAnimation::valueChanged, [this] {
        run(_onStep);
    });
    begin();
}

void Animation::begin()
{
    _animation->start();
    if (_widget) {
        _watcher = std::make_unique<Watcher>(this, _widget);
        follow();
    }
}

void Animation::follow()
{
    if (!_animation || !_widget)
        return;
    const bool visible = canBeSeen(_widget);
    if (!visible && _animation->state() == QAbstractAnimation::Running)
        _animation->pause();
    else if (visible && _animation->state() == QAbstractAnimation::Paused)
        _animation->resume();
}

void Animation::stop()
{
    _loop.reset();
    dropDriver();
}

void Animation::dropDriver()
{
    _watcher.reset();
    if (_animation) {
        // May run inside the driver's own signal: let the event loop delete it.
        _animation->disconnect();
        _animation->stop();
        _animation.release()->deleteLater();
    }
}

// After a change of the motion setting: a loop that may no longer run rests on its idle frame, one
// that may run again starts again, and a transition that should jump lands on its end.
void Animation::applyMotion()
{
    if (_loop) {
        if (loopMayRun() && !_animation) {
            runLoop();
        } else if (!loopMayRun() && _animation) {
            dropDriver();
            run(_onStep);
        }
    } else if (_animation && !enabled()) {
        dropDriver();
        run(_onStep);
    }
}

bool Animation::animating() const
{
    return _animation != nullptr;
}

bool Animation::paused() const
{
    return _animation && _animation->state() == QAbstractAnimation::Paused;
}

double Animation::value(double idle) const
{
    return _animation ? _animation->currentValue().toDouble() : idle;
}

void Animation::setEnabled(bool enabled)
{
    g_enabled = enabled;
}

void Animation::setReducedMotion(bool reduced)
{
    if (reduced == g_reduced)
        return;
    g_reduced = reduced;
    // A step may create or destroy animations: go over a copy, skipping those gone meanwhile.
    const std::vector<Animation *> animations = live();
    for (Animation *animation : animations) {
        if (std::find(live().cbegin(), live().cend(), animation) != live().cend())
            animation->applyMotion();
    }
}

bool Animation::reducedMotion()
{
    return g_reduced;
}

bool Animation::enabled()
{
    return g_enabled && !g_reduced;
}

namespace easing {

QEasingCurve cubicBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve standard()
{
    return cubicBezier(0.2, 0, 0, 1);
}

QEasingCurve fastOutSlowIn()
{
    return cubicBezier(0.4, 0, 0.2, 1);
}

} // namespace easing
