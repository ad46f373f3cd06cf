#include "splash_screen.h"

#include "core/theme/theme_scope.h"
#include "core/ui/circular_progress_indicator.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

namespace {

// Room around the logo so the pulse (up to 103 %) is not clipped by the group's edges.
constexpr int kBleed = 4;
constexpr int kNameGap = 24;      // logo to brand name
constexpr int kSpinnerGap = 32;   // brand name to spinner
constexpr int kSpinnerSize = 26;
constexpr double kSpinnerStroke = 2.4;
const QString kBrand = QStringLiteral("MerovaneCRM");

QFont nameFont()
{
    return currentTheme().text.titleLarge.font;
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent), _logo(QStringLiteral("assets/branding/logo_transparent.png"), kLogoHeight, devicePixelRatioF())
{
    setObjectName(QStringLiteral("SplashScreen"));
    followTheme(this, [this] { layOutGroup(); });
}

void SplashScreen::layOutGroup()
{
    // The column a vertical box layout would make: logo, gap, name, gap, spinner, each centred.
    const int logoWidth = _logo.size().width();
    const QSize name = QFontMetrics(nameFont()).boundingRect(QRect(0, 0, 2000, 2000), 0, kBrand).size();
    const int inner = qMax(logoWidth, qMax(name.width(), kSpinnerSize));
    _group = QSize(inner + 2 * kBleed,
                   2 * kBleed + kLogoHeight + kNameGap + name.height() + kSpinnerGap + kSpinnerSize);
    _logoRect = QRectF((_group.width() - logoWidth) / 2.0, kBleed, logoWidth, kLogoHeight);
    const int nameTop = kBleed + kLogoHeight + kNameGap;
    _nameRect = QRect(kBleed + (inner - name.width()) / 2, nameTop, name.width(), name.height());
    _spinnerRect = QRectF(kBleed + (inner - kSpinnerSize) / 2, nameTop + name.height() + kSpinnerGap, kSpinnerSize,
                          kSpinnerSize);
}

double SplashScreen::fadeAt(double t)
{
    static const QEasingCurve curve = easing::cubicBezier(0.0, 0.0, 0.58, 1.0);
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

double SplashScreen::slideAt(double t)
{
    static const QEasingCurve curve = easing::cubicBezier(0.215, 0.61, 0.355, 1.0);
    return 0.12 * (1.0 - curve.valueForProgress(qBound(0.0, t, 1.0)));
}

double SplashScreen::scaleAt(double t)
{
    static const QEasingCurve curve = easing::cubicBezier(0.42, 0.0, 0.58, 1.0);
    return 0.97 + 0.06 * curve.valueForProgress(qBound(0.0, t, 1.0));
}

double SplashScreen::opacity() const
{
    if (!_started)
        return 0.0;
    return fadeAt(_intro.value(1.0));
}

double SplashScreen::offsetFraction() const
{
    return slideAt(_intro.value(1.0));
}

double SplashScreen::logoScale() const
{
    // At rest (less motion asked for) the logo keeps its own size.
    if (!_pulse.animating())
        return 1.0;
    // One loop of the driver is a whole cycle: 0 to 1 in 1.6 s, then back to 0 in 1.6 s.
    const double v = _pulse.value(0.0);
    return scaleAt(v < 0.5 ? v * 2.0 : 2.0 - v * 2.0);
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startDrivers();
}

QRect SplashScreen::motionRect() const
{
    // The group wherever the slide has it, and a pixel around for the antialiasing: the page
    // around it never changes, and the spinner asks for a frame at every tick.
    const int travel = qCeil(slideAt(0) * (_group.height() - 2 * kBleed));
    return QRect((width() - _group.width()) / 2, (height() - _group.height()) / 2, _group.width(),
                 _group.height() + travel)
        .adjusted(-1, -1, 1, 1);
}

void SplashScreen::startDrivers()
{
    if (_started)
        return;
    _started = true;
    const auto repaint = [this] { update(motionRect()); };
    _intro.start(repaint, 0.0, 1.0, kIntroMs, QEasingCurve::Linear);
    _pulse.startLoop(repaint, 2 * kPulseMs);
    _spin.startLoop(repaint, CircularProgressIndicator::kLoopMs, Animation::Loop::progress);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    // Its own background: before the root exists, the splash is the window's only content.
    p.fillRect(rect(), theme.pageBackground);
    const double opacity = this->opacity();
    if (opacity <= 0)
        return;
    p.setOpacity(opacity);
    const int dy = qRound(offsetFraction() * (_group.height() - 2 * kBleed));
    p.translate((width() - _group.width()) / 2, (height() - _group.height()) / 2 + dy);

    if (!_logo.isNull()) {
        const double scale = logoScale();
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(_logoRect.center());
        p.scale(scale, scale);
        p.translate(-_logoRect.center());
        // Scaled once: each frame only nudges it by the pulse, instead of filtering the large
        // source anew.
        p.drawImage(_logoRect, _logo.scaledFor(p.device()->devicePixelRatioF()));
        p.restore();
    }

    p.setFont(nameFont());
    p.setPen(theme.text.titleLarge.color);
    p.drawText(_nameRect, Qt::AlignCenter | Qt::TextForceLeftToRight, kBrand);

    ProgressStyle spinner = theme.progress;
    spinner.color = theme.brandMark;
    spinner.stroke = kSpinnerStroke;
    CircularProgressIndicator::paintArc(p, _spinnerRect, spinner, _spin.animating() ? _spin.value(0.0) : std::optional<double>());
}
