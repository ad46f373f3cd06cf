/*
 * Wraps a scroll area and turns a pull beyond its top into a refresh. The event filter on the
 * area's viewport feeds wheel and left-drag movement to setPull(); letGo() then starts refresh()
 * or lets the pull relax to zero. _mode is the shared state: idle, pulling, then either relaxing
 * and back to idle, or refreshing, leaving and idle. refresh() launches run(), which awaits the
 * callback and afterwards shrinks the disc away. RefreshIndicator keeps nothing but its owner, and
 * reads the mode, pull and animations from it at each paint.
 */
#include "core/ui/pull_to_refresh.h"

#include "core/state/task_runner.h"
#include "core/theme/theme_scope.h"
#include "core/ui/circular_progress_indicator.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// One turn of the spinner's whole figure fits a whole number of times (as in the kit's spinner).
constexpr int kSpinLoopMs = 1333 * 2222;
// Room around the disc for its shadow.
constexpr int kShadowRoom = 6;

} // namespace

// The disc. Its own widget, so each frame of a pull or a spin repaints only the disc's box.
class RefreshIndicator : public QWidget {
public:
    explicit RefreshIndicator(PullToRefresh *owner) : QWidget(owner), _owner(owner)
    {
        // Presses and wheel turns over the disc go to the scroll area beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(QString());
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const RefreshIndicatorStyle st = _owner->indicatorStyle();
        const double progress = _owner->pullProgress();
        double scale = 1;
        // After a refresh the disc stays in place and shrinks from 1 to 0 instead of moving back
        // up.
        if (_owner->_mode == PullToRefresh::Mode::leaving)
            scale = _owner->_settle.value(0.0);
        if (scale <= 0)
            return;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = st.size / 2.0;
        const double travel = st.displacement + st.size;
        // At progress 0 the disc sits just above the top edge, clipped by the widget; at 1 its top
        // is `displacement` below it. With size 40 and displacement 40 the centre runs from -20 to
        // 60.
        const QPointF centre(width() / 2.0, -radius + qMin(progress, 1.0) * travel);
        p.translate(centre);
        p.scale(scale, scale);

        // The raised disc: a soft shadow, then the surface.
        p.setPen(Qt::NoPen);
        // Stacked translucent discs, widest first, make the soft edge. The outermost has 0.05 of
        // the shadow's alpha (1/7 of 0.35) and the innermost 0.3, and they add up towards the
        // centre.
        for (int i = kShadowRoom; i >= 1; --i) {
            QColor c = st.shadow;
            c.setAlphaF(st.shadow.alphaF() * (1.0 - double(i) / (kShadowRoom + 1)) * 0.35);
            p.setBrush(c);
            p.drawEllipse(QPointF(0, 1.5), radius + i * 0.8, radius + i * 0.8);
        }
        p.setBrush(st.background);
        p.drawEllipse(QPointF(0, 0), radius, radius);

        // The arc: growing with the pull, spinning while refreshing.
        double start = 0;
        double sweep = 0;
        QColor color = st.color;
        if (_owner->_mode == PullToRefresh::Mode::refreshing || _owner->_mode == PullToRefresh::Mode::leaving) {
            // The loop's value is a fraction, turned back into elapsed milliseconds for arcAt().
            // When the spin is not running, as after run() has stopped it, a fixed three-quarter
            // arc is drawn.
            const auto arc = _owner->_spin.animating()
                ? CircularProgressIndicator::arcAt(_owner->_spin.value(0) * kSpinLoopMs)
                : std::pair{0.0, 270.0};
            start = arc.first;
            sweep = arc.second;
        } else {
            // Half a pull gives 144 degrees at 0.6 of the colour's alpha. The alpha climbs to 0.85
            // and jumps to 1 at the trigger, which shows that letting go will now refresh.
            sweep = qMin(progress, 1.0) * 288;
            color.setAlphaF(color.alphaF() * (progress >= 1 ? 1.0 : 0.35 + 0.5 * progress));
        }
        if (sweep <= 0)
            return;
        // Half the stroke is added so that its inner edge lies at half the disc's radius: with
        // radius 20 and stroke 4 it covers 10 to 14.
        const double arcRadius = radius * 0.5 + st.stroke / 2;
        QPen pen(color, st.stroke);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts from three o'clock, counter-clockwise, in 1/16 degrees.
        p.drawArc(QRectF(-arcRadius, -arcRadius, 2 * arcRadius, 2 * arcRadius), qRound((90 - start) * 16),
                  -qRound(sweep * 16));
    }

private:
    PullToRefresh *_owner;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, QWidget *parent, StyleFn<RefreshIndicatorStyle> style)
    : QWidget(parent), _area(area), _style(std::move(style))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_area);
    _indicator = new RefreshIndicator(this);
    // Wheel and mouse events of a scroll area arrive at its viewport, so the filter goes there and
    // not on the area.
    _area->viewport()->installEventFilter(this);
    _wheelRest.setSingleShot(true);
    _wheelRest.setInterval(kWheelRestMs);
    // A wheel without phases reports no end of the gesture; this timer, restarted at each turn,
    // stands in for it and lets an unfinished pull go back.
    connect(&_wheelRest, &QTimer::timeout, this, [this] {
        if (_mode == Mode::pulling)
            relax();
    });
    followTheme(_indicator);
    placeIndicator();
}

PullToRefresh::~PullToRefresh() = default;

void PullToRefresh::setOnRefresh(std::function<QCoro::Task<>()> onRefresh)
{
    _onRefresh = std::move(onRefresh);
}

RefreshIndicatorStyle PullToRefresh::indicatorStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().refreshIndicator;
}

void PullToRefresh::setStyleFn(StyleFn<RefreshIndicatorStyle> style)
{
    _style = std::move(style);
    // The indicator's box is computed from the style's size and displacement.
    placeIndicator();
}

QWidget *PullToRefresh::indicator() const
{
    return _indicator;
}

double PullToRefresh::pullProgress() const
{
    if (_mode == Mode::refreshing || _mode == Mode::leaving)
        return 1;
    // At least 1, so a style with a trigger distance of 0 does not divide by zero. A pull of 30
    // against a trigger of 80 gives 0.375.
    const int trigger = qMax(1, indicatorStyle().triggerDistance);
    return qBound(0.0, _pull / trigger, 1.0);
}

bool PullToRefresh::indicatorShown() const
{
    return _mode != Mode::idle;
}

void PullToRefresh::refresh()
{
    // One refresh at a time; a call while the last disc is still leaving does start a new one.
    if (_mode == Mode::refreshing)
        return;
    _wheelRest.stop();
    // Ends a relaxing or leaving animation, which would otherwise go on changing the disc under
    // the new refresh.
    _settle.stop();
    _mode = Mode::refreshing;
    _pull = indicatorStyle().triggerDistance;
    _indicator->show();
    _indicator->raise();
    _spin.startLoop([this] { _indicator->update(); }, kSpinLoopMs, Animation::Loop::progress);
    _indicator->update();
    Q_EMIT refreshStarted();
    launchTask(run(), "Refreshing");
}

QCoro::Task<> PullToRefresh::run()
{
    // The widget may be destroyed while the callback is awaited, so members are touched afterwards
    // only if the guard still holds.
    const WidgetGuard self(this);
    std::exception_ptr failure;
    try {
        if (_onRefresh) {
            auto work = _onRefresh;  // the member may be replaced while the task runs
            co_await work();
        }
    } catch (...) {
        // Kept rather than passed on at once, so the disc leaves and refreshFinished() is emitted
        // after a failure too. It is rethrown at the end for whoever runs the task.
        failure = std::current_exception();
    }
    if (self) {
        _spin.stop();
        _mode = Mode::leaving;
        _settle.start(
            [this] {
                _indicator->update();
                // The mode is checked as well, because a refresh() started meanwhile owns the disc
                // and must not have it hidden.
                if (!_settle.animating() && _mode == Mode::leaving) {
                    _mode = Mode::idle;
                    _pull = 0;
                    _indicator->hide();
                }
            },
            1.0, 0.0, indicatorStyle().transitionMs, QEasingCurve::InCubic);
        Q_EMIT refreshFinished();
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool PullToRefresh::atTop() const
{
    const QScrollBar *bar = _area->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

void PullToRefresh::setPull(double pull)
{
    _pull = qMax(0.0, pull);
    // Pulled all the way back: the gesture ends here without an animation, as the disc is already
    // out of sight.
    if (_pull <= 0) {
        _mode = Mode::idle;
        _indicator->hide();
        return;
    }
    _settle.stop();
    _mode = Mode::pulling;
    _indicator->show();
    _indicator->raise();
    _indicator->update();
}

void PullToRefresh::letGo()
{
    _wheelRest.stop();
    if (_mode != Mode::pulling)
        return;
    // pullProgress() is capped at 1, so this holds for any pull at or beyond the trigger distance.
    if (pullProgress() >= 1)
        refresh();
    else
        relax();
}

void PullToRefresh::relax()
{
    if (_mode != Mode::pulling)
        return;
    _mode = Mode::relaxing;
    const double from = _pull;
    _settle.start(
        [this] {
            // A new pull or a refresh() may have taken over; _pull then belongs to it.
            if (_mode != Mode::relaxing)
                return;
            _pull = _settle.value(0.0);
            _indicator->update();
            if (!_settle.animating()) {
                _mode = Mode::idle;
                _pull = 0;
                _indicator->hide();
            }
        },
        from, 0.0, indicatorStyle().transitionMs, QEasingCurve::OutCubic);
}

// Returns true when the event was used for the pull, which keeps the area from scrolling with it.
// Turns with a modifier key held, and those made during a refresh, are left to the area.
bool PullToRefresh::handleWheel(QEvent *event)
{
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (wheel->modifiers() != Qt::NoModifier || _mode == Mode::refreshing || _mode == Mode::leaving)
        return false;
    const bool pulling = _mode == Mode::pulling;
    switch (wheel->phase()) {
    case Qt::ScrollBegin:
        return false;
    case Qt::ScrollEnd:
        if (!pulling)
            return false;
        // The fingers have left the touchpad: refresh or go back, by how far the pull got.
        letGo();
        return true;
    case Qt::ScrollMomentum:
        // Coasting never starts a pull, and is swallowed while one holds.
        return pulling;
    default:
        break;
    }
    // Positive: the content would move down, i.e. the user scrolls towards the top.
    double dy = wheel->pixelDelta().y();
    // Devices without pixel deltas report angles: a usual notch of 120 counts as 60 pixels.
    if (dy == 0)
        dy = wheel->angleDelta().y() / 2.0;
    if (wheel->inverted())
        dy = -dy;
    // A pull begins at the top and upwards only. Once it holds, both directions count, so
    // scrolling back shrinks it before the content moves.
    if (!pulling && !(atTop() && dy > 0))
        return false;
    // A pull caught while relaxing continues from what is left of _pull.
    if (_mode == Mode::relaxing)
        _settle.stop();
    setPull(_pull + dy * kResistance);
    // The turn brought the pull back to zero. It is still swallowed, and there is nothing to let
    // go.
    if (_mode != Mode::pulling)
        return true;
    if (wheel->phase() == Qt::NoScrollPhase) {
        // A mouse wheel: no gesture end will come.
        if (pullProgress() >= 1)
            letGo();
        else
            _wheelRest.start();
    }
    return true;
}

bool PullToRefresh::handleMouse(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is only noted and still reaches the content, so an ordinary click works.
        // Tracking needs an idle indicator and content that is at its top.
        _dragTracking = mouse->button() == Qt::LeftButton && atTop() && _mode == Mode::idle;
        _dragStart = mouse->globalPosition();
        return false;
    case QEvent::MouseMove: {
        if (!_dragTracking || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const double dy = mouse->globalPosition().y() - _dragStart.y();
        // Before a pull has begun, movement upwards or sideways stays with the content. During one
        // it is handled below, where a distance of 0 or less ends the pull.
        if (_mode != Mode::pulling && dy <= 0)
            return false;
        setPull(dy * kResistance);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!_dragTracking || mouse->button() != Qt::LeftButton)
            return false;
        _dragTracking = false;
        // No pull came of the drag, so the release goes to the content that received the press.
        if (_mode != Mode::pulling)
            return false;
        letGo();
        return true;
    default:
        return false;
    }
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _area->viewport()) {
        switch (event->type()) {
        case QEvent::Wheel:
            if (handleWheel(event)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (handleMouse(event)) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

void PullToRefresh::placeIndicator()
{
    const RefreshIndicatorStyle st = indicatorStyle();
    // The shadow needs room on both sides and below. With size 40 and displacement 40 the box is
    // 52 by 86, and in a widget 300 wide it starts at x 124.
    const int box = st.size + 2 * kShadowRoom;
    _indicator->setGeometry((width() - box) / 2, 0, box, st.displacement + st.size + kShadowRoom);
    _indicator->update();
}
