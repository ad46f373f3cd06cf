#include "core/ui/circular_progress_indicator.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

#include <cmath>

namespace {

// The Material motion: the head and the tail of the arc each travel 270° in one 1333 ms path
// (the head in the first half, the tail in the second), every path starts 90° further on, and
// the whole figure turns once every 2222 ms.
constexpr double kPathMs = 1333;
constexpr double kRotationMs = 2222;

double sawtooth(double ms, double period)
{
    return std::fmod(ms, period) / period;
}

double interval(double t, double begin, double end)
{
    static const QEasingCurve curve = easing::fastOutSlowIn();
    if (t <= begin)
        return 0;
    if (t >= end)
        return 1;
    return curve.valueForProgress((t - begin) / (end - begin));
}

} // namespace

CircularProgressIndicator::CircularProgressIndicator(QWidget *parent, StyleFn<ProgressStyle> style)
    : QWidget(parent), _style(std::move(style))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    followTheme(this, [this] { updateGeometry(); });
}

ProgressStyle CircularProgressIndicator::progressStyle() const
{
    ProgressStyle st = _style ? _style(currentTheme()) : currentTheme().progress;
    if (_size)
        st.size = *_size;
    if (_stroke)
        st.stroke = *_stroke;
    if (_color)
        st.color = *_color;
    return st;
}

void CircularProgressIndicator::setStyleFn(StyleFn<ProgressStyle> style)
{
    _style = std::move(style);
    updateGeometry();
    update();
}

void CircularProgressIndicator::setIndicatorSize(int size)
{
    _size = size;
    setFixedSize(size, size);
}

void CircularProgressIndicator::setStrokeWidth(double width)
{
    _stroke = width;
    update();
}

void CircularProgressIndicator::setColor(const QColor &color)
{
    _color = color;
    update();
}

QSize CircularProgressIndicator::sizeHint() const
{
    const int size = progressStyle().size;
    return QSize(size, size);
}

std::pair<double, double> CircularProgressIndicator::arcAt(double ms)
{
    const double path = sawtooth(ms, kPathMs);
    const double head = interval(path, 0.0, 0.5);
    const double tail = interval(path, 0.5, 1.0);
    const double rotation = sawtooth(ms, kRotationMs);
    const double start = tail * 270 + rotation * 360 + path * 90;
    const double sweep = qMax((head - tail) * 270, 0.1);
    return {std::fmod(start, 360.0), sweep};
}

void CircularProgressIndicator::paintArc(QPainter &painter, const QRectF &box, const ProgressStyle &style,
                                         std::optional<double> progress)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = qMin(box.width(), box.height()) - style.stroke;
    const QRectF arcBox(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    // At rest (animations off) a three-quarter arc says "busy" without motion.
    const auto [start, sweep] = progress ? arcAt(*progress * kLoopMs) : std::pair{0.0, 270.0};
    QPen pen(style.color, style.stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts from three o'clock, counter-clockwise, in 1/16 degrees.
    const int qtStart = qRound((90 - start) * 16);
    const int qtSpan = -qRound(sweep * 16);
    painter.drawArc(arcBox, qtStart, qtSpan);
    painter.restore();
}

void CircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintArc(p, QRectF(rect()), progressStyle(), _spin.animating() ? std::optional(_spin.value(0)) : std::nullopt);
}

void CircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started once; afterwards it pauses while hidden and goes on where it was.
    if (!_spin.animating())
        _spin.startLoop([this] { update(); }, kLoopMs, Animation::Loop::progress);
}
