#include "splash_screen.h"

#include "core/platform/asset_bundle.h"
#include "core/theme/theme_scope.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/label.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Room around the logo so the pulse (up to 103 %) is not clipped by the group's edges.
constexpr int kBleed = 4;
const QColor kBrandColor = QColor::fromRgba(0xFF4F5BD5);

LabelStyle titleStyle()
{
    LabelStyle style;
    style.role = TextRole::titleLarge;
    return style;
}

QPixmap loadLogo()
{
    QPixmap logo;
    if (const auto bytes = assets::load(QStringLiteral("assets/branding/logo_transparent.png")))
        logo.loadFromData(*bytes);
    return logo;
}

} // namespace

// The centred group. It paints the logo itself, scaled about its centre, over a fixed spacer.
class SplashScreen::Content : public QWidget {
public:
    explicit Content(QWidget *parent) : QWidget(parent), _logo(loadLogo())
    {
        const int logoWidth = _logo.isNull() ? kLogoHeight
                                             : qRound(double(_logo.width()) * kLogoHeight / _logo.height());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kBleed, kBleed, kBleed, kBleed);
        layout->setSpacing(0);
        layout->addSpacerItem(new QSpacerItem(logoWidth, kLogoHeight, QSizePolicy::Fixed, QSizePolicy::Fixed));
        layout->addSpacing(24);
        auto *brand = new Label(QStringLiteral("MerovaneCRM"), titleStyle(), this);
        brand->setAlignment(Qt::AlignCenter);
        layout->addWidget(brand, 0, Qt::AlignHCenter);
        layout->addSpacing(32);
        auto *spinner = new CircularProgressIndicator(this);
        spinner->setIndicatorSize(26);
        spinner->setStrokeWidth(2.4);
        spinner->setColor(kBrandColor);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        _logoRect = QRectF((sizeHint().width() - logoWidth) / 2.0, kBleed, logoWidth, kLogoHeight);
    }

    void setScale(double scale)
    {
        _scale = scale;
        update();
    }
    double scale() const { return _scale; }
    // The group's own height, without the bleed.
    int contentHeight() const { return height() - 2 * kBleed; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _logoRect.moveLeft((width() - _logoRect.width()) / 2.0);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (_logo.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(_logoRect.center());
        painter.scale(_scale, _scale);
        painter.translate(-_logoRect.center());
        painter.drawPixmap(_logoRect, _logo, QRectF(_logo.rect()));
    }

private:
    QPixmap _logo;
    QRectF _logoRect;
    double _scale = scaleAt(0);
};

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashScreen"));
    _content = new Content(this);
    _content->resize(_content->sizeHint());
    _opacity = new QGraphicsOpacityEffect(_content);
    _opacity->setOpacity(0);
    _content->setGraphicsEffect(_opacity);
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
    return _opacity->isEnabled() ? _opacity->opacity() : 1.0;
}

double SplashScreen::offsetFraction() const
{
    return _introDone ? 0.0 : slideAt(_intro.value(1.0));
}

double SplashScreen::logoScale() const
{
    return _content->scale();
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startDrivers();
}

void SplashScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing is drawn while hidden: the pulse rests and starts again when shown.
    _pulse.stop();
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SplashScreen::startDrivers()
{
    if (!_started) {
        _started = true;
        _intro.start(
            [this] {
                const double t = _intro.value(1.0);
                _opacity->setOpacity(fadeAt(t));
                if (t >= 1.0 && !_intro.animating()) {
                    // At rest the group is drawn directly, without the off-screen pass.
                    _introDone = true;
                    _opacity->setEnabled(false);
                }
                place();
            },
            0.0, 1.0, kIntroMs, QEasingCurve::Linear);
    }
    // One loop of the driver is a whole cycle: 0 to 1 in 1.6 s, then back to 0 in 1.6 s.
    _pulse.startLoop(
        [this] {
            const double v = _pulse.value(0.0);
            const double t = v < 0.5 ? v * 2.0 : 2.0 - v * 2.0;
            _content->setScale(scaleAt(t));
        },
        2 * kPulseMs);
}

void SplashScreen::place()
{
    const QSize size = _content->sizeHint();
    const int dy = qRound(offsetFraction() * _content->contentHeight());
    _content->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2 + dy, size.width(),
                          size.height());
}
