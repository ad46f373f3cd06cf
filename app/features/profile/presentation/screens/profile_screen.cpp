#include "features/profile/presentation/screens/profile_screen.h"

#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/network/api_exception.h"
#include "core/router/app_router.h"
#include "core/state/task_runner.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_mode_controller.h"
#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dropdown.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_button.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/pull_to_refresh.h"
#include "core/ui/scroll_area.h"
#include "core/ui/state_layer.h"
#include "core/ui/switch.h"
#include "core/ui/text_button.h"
#include "core/ui/top_bar.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/application/avatar_controller.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/avatar_picture.h"
#include "features/profile/presentation/components/profile_section.h"
#include "features/profile/presentation/components/theme_mode_label.h"
#include "features/profile/presentation/components/profile_sheets.h"
#include "features/profile/presentation/components/sessions_section.h"
#include "features/profile/presentation/components/two_factor_dialog.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

using l10n::t;

// ---- the header's motion ----

namespace profile_header {

double entranceProgress(double ms)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(qBound(0.0, ms / kEntranceMs, 1.0));
}

double shimmerShift(double driverValue)
{
    // Ease in and out over the first 55 % of the cycle, then rest.
    static const QEasingCurve easeInOut = easing::cubicBezier(0.42, 0, 0.58, 1);
    double t = 0;
    if (driverValue >= 0.55)
        t = 1;
    else if (driverValue > 0)
        t = easeInOut.valueForProgress(driverValue / 0.55);
    return 1 - 2 * t;
}

double pulse(double t)
{
    static const QEasingCurve easeInOut = easing::cubicBezier(0.42, 0, 0.58, 1);
    return easeInOut.valueForProgress(qBound(0.0, t, 1.0));
}

QTransform slideGradient(double shift, const QRectF &bounds)
{
    return QTransform::fromTranslate(shift * bounds.width(), 0);
}

} // namespace profile_header

namespace {
// The band: white at opacity 0, 0, 0.22, 0, 0 at 0, 0.35, 0.5, 0.65, 1 across the card.
QLinearGradient bandGradient(const QRectF &bounds)
{
    QLinearGradient gradient(bounds.left(), 0, bounds.right(), 0);
    const QColor clear(255, 255, 255, 0);
    QColor bright(255, 255, 255);
    bright.setAlphaF(0.22);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.35, clear);
    gradient.setColorAt(0.5, bright);
    gradient.setColorAt(0.65, clear);
    gradient.setColorAt(1.0, clear);
    gradient.setSpread(QGradient::PadSpread);  // the edge colours continue beyond the ends
    return gradient;
}
} // namespace

namespace profile_header {

QColor bandColorAt(double x, double shift, const QRectF &bounds)
{
    // Where x falls on the unshifted gradient, then its colour there.
    const QPointF onGradient = slideGradient(shift, bounds).inverted().map(QPointF(x, bounds.center().y()));
    const double f = bounds.width() > 0 ? (onGradient.x() - bounds.left()) / bounds.width() : 0;
    const QGradientStops stops = bandGradient(bounds).stops();
    if (f <= stops.constFirst().first)
        return stops.constFirst().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (f <= stops[i].first) {
            const double span = stops[i].first - stops[i - 1].first;
            return lerpColor(stops[i - 1].second, stops[i].second, span > 0 ? (f - stops[i - 1].first) / span : 1);
        }
    }
    return stops.constLast().second;
}

} // namespace profile_header

namespace {

using namespace profile_header;

// The header card's colours are fixed, the same in the light and the dark theme: the light
// palette's gradient, its brand indigo for the avatar and its amber for the edit badge.
QColor cardTopLeft() { return AppPalette::light().gradientStart; }
QColor cardBottomRight() { return AppPalette::light().gradientEnd; }
QColor avatarColor() { return AppPalette::light().primary; }
QColor badgeColor() { return AppPalette::light().accent; }
QColor onCard(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    return white;
}

constexpr double kCardRadius = 16;
constexpr int kCardPadding = 20;
constexpr int kAvatarRadius = 32;
constexpr int kAvatarGap = 16;
constexpr int kBadgeIconSize = 13;
constexpr int kBadgePadding = 5;
constexpr int kBadgeBorder = 2;
constexpr int kBadgeOverlap = 2;
constexpr double kBadgeDiameter = kBadgeIconSize + 2 * (kBadgePadding + kBadgeBorder);
constexpr double kPulseGrowth = 0.05;
// Room around the avatar's centre for the scaled circle, the badge and the focus ring.
constexpr int kAvatarBox = 42;
// How far from the avatar's centre the glow can reach (spread 4 + about three blur sigmas,
// scaled with the avatar).
constexpr int kGlowReach = 96;

// The glow behind the avatar at pulse p: a disc of radius `radius` + spread blurred by `blur`, as a
// radial gradient whose profile follows the blurred edge.
void paintGlow(QPainter &p, const QPointF &centre, double radius, double pulseValue)
{
    const double spread = 1 + 3 * pulseValue;
    const double blur = 12 + 16 * pulseValue;
    const double sigma = blur * 0.57735 + 0.5;  // a blur radius as a Gaussian's sigma
    const double edge = radius + spread;
    const double reach = edge + 3 * sigma;
    QColor color = avatarColor();
    color.setAlphaF(0.25 + 0.4 * pulseValue);
    QRadialGradient gradient(centre, reach);
    constexpr int kStops = 24;
    for (int i = 0; i <= kStops; ++i) {
        const double r = reach * i / kStops;
        const double intensity = 0.5 * std::erfc((r - edge) / (sigma * std::sqrt(2.0)));
        QColor c = color;
        c.setAlphaF(color.alphaF() * intensity);
        gradient.setColorAt(double(i) / kStops, c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, reach, reach);
}

class Header;

// The avatar of the header: the picture (or initials) in a circle of radius 32, the edit badge,
// and the pulse. A press on it, or Enter or Space, picks a new picture.
class AnimatedAvatar : public QWidget {
public:
    AnimatedAvatar(ProviderContainer &container, Header *header);

    void setUser(const User &user) { _picture->setUser(user); }
    AvatarPicture *picture() const { return _picture; }
    // The pulse now, 0 to 1.
    double pulseValue() const;
    // The circle's centre in the header, at rest (the box has the entrance's room below).
    QPointF centre() const { return QRectF(geometry()).center() - QPointF(0, kRise / 2); }

    void _openOptions();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool hits(const QPointF &pos) const;
    void _pick(ImageSource source);
    void tick();

    ProviderContainer &_container;
    Header *_header;
    AvatarPicture *_picture;
    StateLayer *_state;
    bool _pressed = false;
    Animation _c;  // 0 to 1 over two pulses; the pulse runs there and back in it
};

// The light band that sweeps across the card. It ignores the pointer, so presses reach the
// avatar beneath. Each frame it repaints only the strip the band left and the one it entered.
class HeaderShimmer : public QWidget {
public:
    explicit HeaderShimmer(Header *header);

    double shift() const { return shimmerShift(_c.value(0.0)); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect bandRect(double shift) const;
    void tick();

    Header *_header;
    QRect _lastBand;
    Animation _c;
};

// A shift of the band as a gradient transform: the `_SlideGradient` of the header.
struct SlideGradient {
    double shift;
    QTransform transform(const QRectF &bounds) const { return slideGradient(shift, bounds); }
};

// The dark card at the top of the profile: the avatar, the name, the e-mail address and the
// year the account was made, over the fixed navy gradient, with the band sweeping across it.
// The card's still parts (gradient, texts) are painted once into pixmaps; a frame of the pulse
// or the band repaints only their rectangles from those.
class Header : public QWidget {
public:
    Header(ProviderContainer &container, QWidget *parent);

    void setUser(const User &user);
    AnimatedAvatar *avatar() const { return _avatar; }
    HeaderShimmer *shimmer() const { return _shimmer; }

    // The entrance: 0 before the first show, then 0 to 1 over 550 ms; the card is drawn with that
    // opacity, shifted down by (1 - progress) × 16.
    double entrance() const { return _started ? entranceProgress(_entrance.value(1.0) * kEntranceMs) : 0.0; }
    double entranceOffset() const { return (1 - entrance()) * kRise; }
    // The card, without the room below it that the entrance slides through.
    QRectF cardRect() const { return QRectF(0, 0, width(), height() - kRise); }
    QPainterPath cardShape() const;

    // The avatar's glow moved: repaint its square.
    void glowChanged();

    // The card's height for the user's lines, plus the entrance's room.
    int preferredHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Lines {
        QString name;
        QString email;
        std::optional<QString> memberSince;
    };
    Lines lines() const;
    double columnHeight() const;
    void renderLayers();
    void place();

    std::optional<User> _user;
    AnimatedAvatar *_avatar;
    HeaderShimmer *_shimmer;
    QPixmap _background;
    QPixmap _texts;
    bool _started = false;
    Animation _entrance;
};

QFont nameFont() { return fonts::font(fonts::plusJakartaSans, 19, 700); }
QFont emailFont() { return fonts::font(fonts::plusJakartaSans, 14, 400); }
QFont memberFont() { return fonts::font(fonts::plusJakartaSans, 12, 400); }

// ---- AnimatedAvatar ----

class AvatarAccessible : public QAccessibleWidget {
public:
    explicit AvatarAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<AnimatedAvatar *>(widget())->_openOptions();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *avatarFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (w && w->objectName() == QLatin1String("profileAvatar") && dynamic_cast<AnimatedAvatar *>(w))
        return new AvatarAccessible(w);
    return nullptr;
}

AnimatedAvatar::AnimatedAvatar(ProviderContainer &container, Header *header)
    : QWidget(header), _container(container), _header(header), _picture(new AvatarPicture(container, this)), _c(this)
{
    static const bool registered = [] {
        QAccessible::installFactory(avatarFactory);
        return true;
    }();
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("profileAvatar"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _state = new StateLayer(this);
    connect(_picture, &AvatarPicture::changed, this, qOverload<>(&QWidget::update));
}

double AnimatedAvatar::pulseValue() const
{
    // The driver runs 0 to 1 over both ways; fold it into there and back.
    const double v = _c.value(0.0);
    return pulse(v < 0.5 ? 2 * v : 2 - 2 * v);
}

void AnimatedAvatar::tick()
{
    // The glow lies under the card's texts: the header repaints its square, this included.
    _header->glowChanged();
}

// The loops run only while shown: leaving the screen hides the widget, and so does minimising
// the window (Qt hides every child then, and shows them again when it is restored). Given the
// widget, they also rest while the window system does not show the window at all.
void AnimatedAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _c.startLoop([this] { tick(); }, 2 * kPulseMs);
}

void AnimatedAvatar::hideEvent(QHideEvent *event)
{
    _c.stop();
    QWidget::hideEvent(event);
}

bool AnimatedAvatar::hits(const QPointF &pos) const
{
    const QPointF c = QRectF(rect()).center() - QPointF(0, kRise / 2);
    const QPointF badge = c + QPointF(kAvatarRadius + kBadgeOverlap - kBadgeDiameter / 2, kAvatarRadius + kBadgeOverlap - kBadgeDiameter / 2);
    return QLineF(pos, c).length() <= kAvatarRadius * (1 + kPulseGrowth) || QLineF(pos, badge).length() <= kBadgeDiameter / 2;
}

void AnimatedAvatar::paintEvent(QPaintEvent *)
{
    const double e = _header->entrance();
    if (e <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(e);
    p.translate(0, (1 - e) * kRise);
    // The circle's centre: the widget's box is centred on it, with the entrance's room below.
    const QPointF c = QRectF(rect()).center() - QPointF(0, kRise / 2);
    const double scale = 1 + kPulseGrowth * pulseValue();
    p.translate(c);
    p.scale(scale, scale);

    const QRectF circle(-kAvatarRadius, -kAvatarRadius, 2 * kAvatarRadius, 2 * kAvatarRadius);
    _picture->paint(p, circle, avatarColor(), fonts::font(fonts::plusJakartaSans, 22, 700), Qt::white);

    // The badge, not clipped, over the lower right of the circle's edge.
    const double r = kBadgeDiameter / 2;
    const QPointF bc(kAvatarRadius + kBadgeOverlap - r, kAvatarRadius + kBadgeOverlap - r);
    p.setPen(Qt::NoPen);
    p.setBrush(cardTopLeft());
    p.drawEllipse(bc, r, r);
    p.setBrush(badgeColor());
    p.drawEllipse(bc, r - kBadgeBorder, r - kBadgeBorder);
    icons::cameraAlt.paint(p, QRectF(bc.x() - kBadgeIconSize / 2.0, bc.y() - kBadgeIconSize / 2.0, kBadgeIconSize, kBadgeIconSize),
                           kBadgeIconSize, Qt::white);

    // The keyboard's mark: a ring around the circle, light on the dark card.
    if (_state->keyboardFocus()) {
        p.setPen(QPen(onCard(0.9), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), kAvatarRadius + 4, kAvatarRadius + 4);
    }
}

void AnimatedAvatar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && hits(event->position())) {
        _pressed = true;
        event->accept();
        return;
    }
    event->ignore();
}

void AnimatedAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    if (_pressed && event->button() == Qt::LeftButton) {
        _pressed = false;
        event->accept();
        if (hits(event->position()))
            _openOptions();
        return;
    }
    event->ignore();
}

void AnimatedAvatar::keyPressEvent(QKeyEvent *event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        _openOptions();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnimatedAvatar::_openOptions()
{
    // Straight to the picture library: there is no menu of sources on the desktop.
    _pick(ImageSource::gallery);
}

void AnimatedAvatar::_pick(ImageSource source)
{
    QPointer<AnimatedAvatar> self(this);
    auto controller = _container.readShared(avatarControllerProvider);
    launchTask(
        [](QPointer<AnimatedAvatar> self, std::shared_ptr<AvatarController> controller, ImageSource source) -> QCoro::Task<> {
            bool failed = false;
            try {
                co_await controller->pick(source);
            } catch (...) {
                failed = true;
            }
            // A new picture shows through the avatar state; a bar already showing stays.
            if (failed && self)
                MessageBarHost::of(self)->enqueue(t("profile.imageLoadError"));
        }(self, controller, source),
        "Picking the avatar");
}

// ---- HeaderShimmer ----

HeaderShimmer::HeaderShimmer(Header *header) : QWidget(header), _header(header), _c(this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QRect HeaderShimmer::bandRect(double shift) const
{
    // The band's visible part spans 0.35 to 0.65 of the card's width, moved by the shift.
    const QRectF card = _header->cardRect();
    const QRectF band(card.left() + (0.35 + shift) * card.width() - 1, card.top(), 0.3 * card.width() + 2, card.height());
    return band.intersected(card).toAlignedRect();
}

void HeaderShimmer::tick()
{
    const QRect band = bandRect(shift());
    if (band == _lastBand)
        return;
    update(_lastBand.united(band));
    _lastBand = band;
}

void HeaderShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _c.startLoop([this] { tick(); }, kShimmerMs);
}

void HeaderShimmer::hideEvent(QHideEvent *event)
{
    _c.stop();
    QWidget::hideEvent(event);
}

void HeaderShimmer::paintEvent(QPaintEvent *)
{
    const double e = _header->entrance();
    const double s = shift();
    if (e <= 0 || std::abs(s) >= 0.65)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(e);
    p.translate(0, (1 - e) * kRise);
    const QRectF card = _header->cardRect();
    QBrush band(bandGradient(card));
    band.setTransform(SlideGradient{s}.transform(card));
    p.fillPath(_header->cardShape(), band);
}

// ---- Header ----

Header::Header(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileHeader"));
    // The header paints its whole box (the page colour around the card), so nothing beneath it
    // repaints when its animations do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(preferredHeight());
    _avatar = new AnimatedAvatar(container, this);
    _shimmer = new HeaderShimmer(this);
    connect(_avatar->picture(), &AvatarPicture::changed, this, [this] { glowChanged(); });
    followLocalizations(this, [this] {
        _avatar->setToolTip(t("profile.changeAvatar"));
        _avatar->setAccessibleName(t("profile.changeAvatar"));
        renderLayers();
        update();
    });
    followTheme(this);
}

QPainterPath Header::cardShape() const
{
    QPainterPath path;
    path.addRoundedRect(cardRect(), kCardRadius, kCardRadius);
    return path;
}

Header::Lines Header::lines() const
{
    Lines l;
    if (!_user)
        return l;
    // The name as given when it is more than blanks; the example name otherwise.
    l.name = _user->fullName.trimmed().isEmpty() ? t("profile.exampleName") : _user->fullName;
    l.email = _user->email;
    if (_user->createdAt)
        l.memberSince = currentLocalizations().format(QStringLiteral("profile.memberSince"),
                                                      {{QStringLiteral("year"), _user->createdAt->toLocalTime().date().year()}});
    return l;
}

double Header::columnHeight() const
{
    double h = QFontMetricsF(nameFont()).height() + 4 + QFontMetricsF(emailFont()).height();
    if (_user && _user->createdAt)
        h += 6 + QFontMetricsF(memberFont()).height();
    return h;
}

int Header::preferredHeight() const
{
    return qCeil(2 * kCardPadding + qMax(double(2 * kAvatarRadius), columnHeight()) + kRise);
}

void Header::setUser(const User &user)
{
    _user = user;
    _avatar->setUser(user);
    const Lines l = lines();
    setAccessibleName(l.name);
    setAccessibleDescription(l.memberSince ? l.email + QStringLiteral(", ") + *l.memberSince : l.email);
    setFixedHeight(preferredHeight());
    renderLayers();
    update();
}

void Header::place()
{
    const QRectF card = cardRect();
    const QPointF centre(card.left() + kCardPadding + kAvatarRadius, card.center().y());
    _avatar->setGeometry(QRectF(centre.x() - kAvatarBox, centre.y() - kAvatarBox, 2 * kAvatarBox, 2 * kAvatarBox + kRise)
                             .toAlignedRect());
    _shimmer->setGeometry(rect());
    _shimmer->raise();
}

void Header::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    renderLayers();
}

void Header::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per appearance of the header: a header shown again (after the window was minimised)
    // does not play it again.
    if (!_started) {
        _started = true;
        _entrance.start([this] { update(); }, 0.0, 1.0, kEntranceMs, QEasingCurve::Linear);
    }
}

void Header::renderLayers()
{
    const QSize size = cardRect().size().toSize();
    if (size.isEmpty())
        return;
    const double dpr = devicePixelRatioF();
    const QRectF card(QPointF(0, 0), QSizeF(size));

    _background = QPixmap(size * dpr);
    _background.setDevicePixelRatio(dpr);
    _background.fill(Qt::transparent);
    {
        QPainter p(&_background);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, cardTopLeft());
        gradient.setColorAt(1, cardBottomRight());
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(card, kCardRadius, kCardRadius);
    }

    _texts = QPixmap(size * dpr);
    _texts.setDevicePixelRatio(dpr);
    _texts.fill(Qt::transparent);
    const Lines l = lines();
    if (!_user)
        return;
    QPainter p(&_texts);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double left = kCardPadding + 2 * kAvatarRadius + kAvatarGap;
    const double width = qMax(0.0, card.width() - kCardPadding - left);
    double y = card.center().y() - columnHeight() / 2;
    const auto line = [&](const QString &text, const QFont &font, double opacity, double gapAfter) {
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(onCard(opacity));
        p.drawText(QRectF(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, width));
        y += metrics.height() + gapAfter;
    };
    line(l.name, nameFont(), 1.0, 4);
    line(l.email, emailFont(), 0.70, 6);
    if (l.memberSince)
        line(*l.memberSince, memberFont(), 0.54, 0);
}

void Header::glowChanged()
{
    const QPointF c = _avatar->centre();
    const QRectF glow(c.x() - kGlowReach, c.y() - kGlowReach, 2 * kGlowReach, 2 * kGlowReach + kRise);
    update(glow.toAlignedRect().intersected(rect()));
}

void Header::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), currentTheme().pageBackground);
    const double e = entrance();
    if (e <= 0 || _background.isNull())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(e);
    p.translate(0, (1 - e) * kRise);
    p.drawPixmap(QPointF(0, 0), _background);
    // The glow lies on the card, under the texts, clipped to the card's corners.
    p.save();
    p.setClipPath(cardShape());
    const QPointF c = _avatar->centre();
    paintGlow(p, c, kAvatarRadius * (1 + kPulseGrowth * _avatar->pulseValue()), _avatar->pulseValue());
    p.restore();
    p.drawPixmap(QPointF(0, 0), _texts);
}

// ---- the error view ----

class ErrorState : public QWidget {
public:
    ErrorState(std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 24, 24, 24);
        outer->setSpacing(0);
        outer->addStretch(1);
        // A fixed grey, the same in both themes: the light palette's secondary text.
        auto *icon = new IconView(icons::cloudOff, 48, this, [](const AppTheme &) { return AppPalette::light().textSecondary; });
        outer->addWidget(icon, 0, Qt::AlignHCenter);
        outer->addSpacing(16);
        message = new Label(QString(), LabelStyle{}, this);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        outer->addWidget(message);
        outer->addSpacing(16);
        retry = new FilledButton(QString(), this);
        QObject::connect(retry, &FilledButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
        outer->addWidget(retry, 0, Qt::AlignHCenter);
        outer->addStretch(1);
    }

    Label *message;
    FilledButton *retry;
};

// ---- the content ----

// The loaded profile: the header and the sections in one centred column (at most 720 wide,
// padded 16 at the sides, 20 at top and bottom, 16 between blocks). It keeps the user it was
// given and follows the two preferences and the catalogue; every action is a row's.
class Content : public QWidget {
public:
    Content(ProviderContainer &container, std::function<void(QString)> onMessage, QWidget *parent);

    void setUser(const User &user);

    Header *header = nullptr;
    ProfileActionTile *nameTile = nullptr;
    ProfileActionTile *emailTile = nullptr;
    ProfileActionTile *passwordTile = nullptr;
    ProfileActionTile *twoFactorTile = nullptr;
    Switch *twoFactorSwitch = nullptr;
    SessionsSection *sessions = nullptr;
    ProfileActionTile *themeTile = nullptr;
    Dropdown<ThemeMode> *themeDropdown = nullptr;
    ProfileActionTile *languageTile = nullptr;
    Dropdown<QString> *languageDropdown = nullptr;
    ProfileActionTile *signOutTile = nullptr;
    QWidget *column = nullptr;

private:
    ProfileSection *_accountSection();
    ProfileSection *_securitySection();
    ProfileSection *_appearanceSection();
    ProfileSection *_dangerSection();
    void applyTexts();
    void applyPreferences();
    // Runs a row's sheet or dialog; on true, and only if the screen is still shown, the message
    // of `key` in the catalogue in force when the row was pressed.
    void runRowAction(std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open, const char *key);

    ProviderContainer &_container;
    std::function<void(QString)> _onMessage;
    std::shared_ptr<ThemeModeController> _themeMode;
    std::shared_ptr<LocaleController> _locale;
    std::optional<User> _user;
    ProfileSection *_account = nullptr;
    ProfileSection *_security = nullptr;
    ProfileSection *_appearance = nullptr;
    ProfileSection *_danger = nullptr;
};

Content::Content(ProviderContainer &container, std::function<void(QString)> onMessage, QWidget *parent)
    : QWidget(parent),
      _container(container),
      _onMessage(std::move(onMessage)),
      _themeMode(container.readShared(themeModeControllerProvider)),
      _locale(container.readShared(localeControllerProvider))
{
    setObjectName(QStringLiteral("profileContent"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column = new QWidget(this);
    column->setObjectName(QStringLiteral("profileColumn"));
    column->setMaximumWidth(720);
    auto *blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(16, 20, 16, 20);
    blocks->setSpacing(0);
    row->addStretch(1);
    row->addWidget(column, 10000);
    row->addStretch(1);

    header = new Header(container, column);
    blocks->addWidget(header);  // its own 16 below are the room the entrance slides through
    _account = _accountSection();
    _security = _securitySection();
    sessions = new SessionsSection(container, column);
    _appearance = _appearanceSection();
    _danger = _dangerSection();
    for (QWidget *block : {static_cast<QWidget *>(_account), static_cast<QWidget *>(_security),
                           static_cast<QWidget *>(sessions), static_cast<QWidget *>(_appearance)}) {
        blocks->addWidget(block);
        blocks->addSpacing(16);
    }
    blocks->addWidget(_danger);
    blocks->addStretch(1);

    connect(_themeMode.get(), &ThemeModeController::changed, this, [this] { applyPreferences(); });
    connect(_locale.get(), &LocaleController::changed, this, [this] { applyPreferences(); });
    followLocalizations(this, [this] { applyTexts(); });
}

ProfileSection *Content::_accountSection()
{
    auto *section = new ProfileSection(QString(), icons::personOutline, column);
    nameTile = new ProfileActionTile(icons::badge, QString());
    nameTile->setObjectName(QStringLiteral("nameTile"));
    nameTile->setOnTap([this] {
        const QString fullName = _user ? _user->fullName : QString();
        runRowAction([this, fullName](QWidget *context) { return showEditNameSheet(context, _container, fullName); },
                     "profile.nameUpdated");
    });
    emailTile = new ProfileActionTile(icons::alternateEmail, QString());
    emailTile->setObjectName(QStringLiteral("emailTile"));
    emailTile->setOnTap([this] {
        const QString email = _user ? _user->email : QString();
        runRowAction([this, email](QWidget *context) { return showChangeEmailSheet(context, _container, email); },
                     "profile.emailChangeSent");
    });
    section->addChild(nameTile);
    section->addChild(new ProfileTileDivider);
    section->addChild(emailTile);
    return section;
}

ProfileSection *Content::_securitySection()
{
    auto *section = new ProfileSection(QString(), icons::shield, column);
    passwordTile = new ProfileActionTile(icons::lockOutline, QString());
    passwordTile->setObjectName(QStringLiteral("passwordTile"));
    passwordTile->setOnTap([this] {
        runRowAction([this](QWidget *context) { return showChangePasswordSheet(context, _container); },
                     "profile.passwordChanged");
    });
    twoFactorTile = new ProfileActionTile(icons::security, QString());
    twoFactorTile->setObjectName(QStringLiteral("twoFactorTile"));
    twoFactorSwitch = new Switch;
    twoFactorSwitch->setObjectName(QStringLiteral("twoFactorSwitch"));
    // The switch only asks: it moves when the profile state says two-factor changed.
    connect(twoFactorSwitch, &Switch::toggleRequested, this, [this](bool on) {
        if (on)
            runRowAction([this](QWidget *context) { return showTwoFactorSetupDialog(context, _container); },
                         "profile.twoFactorEnabled");
        else
            runRowAction([this](QWidget *context) { return showTwoFactorDisableDialog(context, _container); },
                         "profile.twoFactorDisabled");
    });
    twoFactorTile->setTrailing(twoFactorSwitch);
    section->addChild(passwordTile);
    section->addChild(new ProfileTileDivider);
    section->addChild(twoFactorTile);
    return section;
}

ProfileSection *Content::_appearanceSection()
{
    auto *section = new ProfileSection(QString(), icons::contrast, column);
    themeTile = new ProfileActionTile(icons::devices, QString());
    themeTile->setObjectName(QStringLiteral("themeTile"));
    themeDropdown = new Dropdown<ThemeMode>;
    themeDropdown->setObjectName(QStringLiteral("themeDropdown"));
    themeDropdown->setOnChanged([this](const ThemeMode &mode) {
        launchTask(_themeMode->setMode(mode), "Choosing the theme");
    });
    themeTile->setTrailing(themeDropdown);

    languageTile = new ProfileActionTile(icons::language, QString());
    languageTile->setObjectName(QStringLiteral("languageTile"));
    languageDropdown = new Dropdown<QString>;
    languageDropdown->setObjectName(QStringLiteral("languageDropdown"));
    languageDropdown->setOnChanged([this](const QString &code) {
        std::optional<QLocale> locale;
        if (code != QLatin1String("system"))
            locale = QLocale(code);
        launchTask(_locale->setLocale(locale), "Choosing the language");
    });
    languageTile->setTrailing(languageDropdown);
    section->addChild(themeTile);
    section->addChild(new ProfileTileDivider);
    section->addChild(languageTile);
    return section;
}

ProfileSection *Content::_dangerSection()
{
    auto *section = new ProfileSection(QString(), icons::powerSettingsNew, column);
    signOutTile = new ProfileActionTile(icons::logout, QString());
    signOutTile->setObjectName(QStringLiteral("signOutTile"));
    signOutTile->setDestructive(true);
    // Not awaited and no navigation: the redirect rules follow the auth state to the login screen.
    signOutTile->setOnTap([this] { launchTask(_container.read(authControllerProvider).logout(), "Signing out"); });
    section->addChild(signOutTile);
    return section;
}

void Content::runRowAction(std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open, const char *key)
{
    const QString message = t(key);
    QPointer<Content> self(this);
    auto onMessage = _onMessage;
    launchTask(
        [](QPointer<Content> self, std::function<QCoro::Task<std::optional<bool>>(QWidget *)> open, QString message,
           std::function<void(QString)> onMessage) -> QCoro::Task<> {
            const std::optional<bool> result = co_await open(self);
            if (result == true && self && self->isVisible())
                onMessage(message);
        }(self, std::move(open), message, onMessage),
        "A profile row's action");
}

void Content::setUser(const User &user)
{
    _user = user;
    header->setUser(user);
    nameTile->setSubtitle(user.fullName.isEmpty() ? t("profile.nameEmpty") : user.fullName);
    emailTile->setSubtitle(user.email);
    twoFactorTile->setIcon(user.twoFactorEnabled ? icons::verifiedUser : icons::security);
    twoFactorTile->setSubtitle(t(user.twoFactorEnabled ? "profile.enabled" : "profile.disabled"));
    twoFactorSwitch->setValue(user.twoFactorEnabled);
}

void Content::applyTexts()
{
    _account->setTitle(t("profile.account"));
    nameTile->setTitle(t("profile.name"));
    emailTile->setTitle(t("profile.emailAddress"));
    _security->setTitle(t("profile.security"));
    passwordTile->setTitle(t("profile.changePassword"));
    passwordTile->setSubtitle(t("profile.changePasswordHint"));
    twoFactorTile->setTitle(t("profile.twoFactor"));
    twoFactorSwitch->setAccessibleName(t("profile.twoFactor"));
    _appearance->setTitle(t("profile.appearance"));
    themeTile->setTitle(t("profile.theme"));
    themeDropdown->setAccessibleName(t("profile.theme"));
    themeDropdown->setItems({{ThemeMode::system, t("theme.device")},
                             {ThemeMode::light, t("theme.light")},
                             {ThemeMode::dark, t("theme.dark")}});
    languageTile->setTitle(t("profile.language"));
    languageDropdown->setAccessibleName(t("profile.language"));
    const AppLocalizations &l10n = currentLocalizations();
    QList<Dropdown<QString>::Item> languages{{QStringLiteral("system"), t("language.device")}};
    for (const QLocale &locale : AppLocalizations::supportedLocales()) {
        const QString code = languageCodeOf(locale);
        languages.append({code, l10n.localeName(code)});
    }
    languageDropdown->setItems(languages);
    _danger->setTitle(t("profile.session"));
    signOutTile->setTitle(t("home.logout"));
    if (_user)
        setUser(*_user);
    applyPreferences();
}

void Content::applyPreferences()
{
    const AppLocalizations &l10n = currentLocalizations();
    const ThemeMode mode = _themeMode->mode();
    themeTile->setIcon(mode == ThemeMode::dark ? icons::darkMode : mode == ThemeMode::light ? icons::lightMode : icons::devices);
    themeTile->setSubtitle(themeModeLabel(l10n, mode));
    themeDropdown->setValue(mode);

    const std::optional<QLocale> locale = _locale->locale();
    const std::optional<QString> code = locale ? std::optional<QString>(languageCodeOf(*locale)) : std::nullopt;
    languageTile->setSubtitle(l10n.localeName(code));
    languageDropdown->setValue(code.value_or(QStringLiteral("system")));
}

Content *contentOf(QWidget *content)
{
    return static_cast<Content *>(content);
}

} // namespace

// ---- ProfileScreen ----

ProfileScreen::ProfileScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _profile(container.readShared(profileControllerProvider))
{
    setObjectName(QStringLiteral("ProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _topBar = new TopBar(QString(), this);
    _topBar->setBackAction(QString(), [this] { _container.read(routerProvider).pop(); });
    layout->addWidget(_topBar);

    auto *body = new QWidget(this);
    _stack = new QStackedLayout(body);
    _loading = new QWidget(body);
    auto *centre = new QVBoxLayout(_loading);
    centre->addWidget(new CircularProgressIndicator(_loading), 0, Qt::AlignCenter);
    _stack->addWidget(_loading);
    _error = new ErrorState([this] { launchTask(_profile->refresh(), "Retrying the profile"); }, body);
    _stack->addWidget(_error);
    layout->addWidget(body, 1);

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &ProfileScreen::refresh);
    }

    connect(_profile.get(), &ProfileController::changed, this, &ProfileScreen::showState);
    followLocalizations(this, [this] { applyTexts(); });
    showState();
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::applyTexts()
{
    _topBar->setTitle(t("profile.title"));
    // The catalogue has no word for "back": the toolkit's own translation serves, as it does for
    // the platform's standard back button.
    _topBar->backButton()->setTooltip(QCoreApplication::translate("QShortcut", "Back"));
    // The root's keys for leaving a pushed page (Escape does it too).
    _topBar->backButton()->setShortcutHint(QKeySequence::keyBindings(QKeySequence::Back).value(0));
    static_cast<ErrorState *>(_error)->retry->setText(t("common.retry"));
    static_cast<ErrorState *>(_error)->retry->setAccessibleName(t("common.retry"));
    showState();
}

void ProfileScreen::showState()
{
    const ProfileController::State &state = _profile->state();
    // A refresh keeps the previous value or error in the state, so the view stays as it was.
    if (state.hasError()) {
        QString message;
        try {
            std::rethrow_exception(state.error());
        } catch (const ApiException &e) {
            message = e.message;
        } catch (...) {
            message = t("profile.loadError");
        }
        static_cast<ErrorState *>(_error)->message->setText(message);
        _stack->setCurrentWidget(_error);
        return;
    }
    const User *user = state.valueOrNull();
    if (!user) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    if (!_content) {
        auto *content = new Content(_container, [this](QString text) { _snack(text); }, nullptr);
        _content = content;
        auto *area = new ScrollArea;
        area->setContent(content);
        _pull = new PullToRefresh(area, nullptr);
        _pull->setOnRefresh([profile = _profile]() { return profile->refresh(); });
        _stack->addWidget(_pull);
        // Tab in reading order: back, avatar, the rows and controls top to bottom.
        QList<QWidget *> order{_topBar->backButton(),
                               content->header->avatar(),
                               content->nameTile,
                               content->emailTile,
                               content->passwordTile,
                               content->twoFactorSwitch,
                               content->sessions->refreshButton(),
                               content->sessions->list(),
                               content->sessions->revokeOthersButton(),
                               content->themeDropdown,
                               content->languageDropdown,
                               content->signOutTile};
        for (qsizetype i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
        content->sessions->refreshButton()->setShortcutHint(QKeySequence(Qt::Key_F5));
    }
    contentOf(_content)->setUser(*user);
    _stack->setCurrentWidget(_pull);
}

ProfileScreen::Body ProfileScreen::body() const
{
    if (_stack->currentWidget() == _error)
        return Body::error;
    if (_pull && _stack->currentWidget() == _pull)
        return Body::content;
    return Body::loading;
}

void ProfileScreen::refresh()
{
    switch (body()) {
    case Body::content:
        if (_pull->isRefreshing())
            break;  // a held key repeats: one refresh at a time
        _pull->refresh();
        // The devices too, as their refresh button does (its tooltip names these keys).
        contentOf(_content)->sessions->refreshButton()->click();
        break;
    case Body::error:
        launchTask(_profile->refresh(), "Retrying the profile");
        break;
    case Body::loading:
        break;
    }
}

void ProfileScreen::_snack(const QString &text)
{
    // The bar now shown gives way; the confirmation does not wait for it to time out.
    MessageBarHost *host = MessageBarHost::of(this);
    host->hideCurrent();
    host->enqueue(text);
}

QWidget *ProfileScreen::header() const { return _content ? contentOf(_content)->header : nullptr; }
QWidget *ProfileScreen::avatar() const { return _content ? contentOf(_content)->header->avatar() : nullptr; }
ProfileActionTile *ProfileScreen::nameTile() const { return _content ? contentOf(_content)->nameTile : nullptr; }
ProfileActionTile *ProfileScreen::emailTile() const { return _content ? contentOf(_content)->emailTile : nullptr; }
ProfileActionTile *ProfileScreen::passwordTile() const { return _content ? contentOf(_content)->passwordTile : nullptr; }
ProfileActionTile *ProfileScreen::twoFactorTile() const { return _content ? contentOf(_content)->twoFactorTile : nullptr; }
Switch *ProfileScreen::twoFactorSwitch() const { return _content ? contentOf(_content)->twoFactorSwitch : nullptr; }
SessionsSection *ProfileScreen::sessionsSection() const { return _content ? contentOf(_content)->sessions : nullptr; }
ProfileActionTile *ProfileScreen::themeTile() const { return _content ? contentOf(_content)->themeTile : nullptr; }
DropdownBase *ProfileScreen::themeDropdown() const { return _content ? contentOf(_content)->themeDropdown : nullptr; }
ProfileActionTile *ProfileScreen::languageTile() const { return _content ? contentOf(_content)->languageTile : nullptr; }
DropdownBase *ProfileScreen::languageDropdown() const { return _content ? contentOf(_content)->languageDropdown : nullptr; }
ProfileActionTile *ProfileScreen::signOutTile() const { return _content ? contentOf(_content)->signOutTile : nullptr; }
Label *ProfileScreen::errorMessage() const { return static_cast<ErrorState *>(_error)->message; }
FilledButton *ProfileScreen::retryButton() const { return static_cast<ErrorState *>(_error)->retry; }
