/*
 * Draws the profile's top card in two stages. setUser, a resize and a language change call
 * renderLayers, which paints the gradient and the texts into pixmaps; paintEvent then stacks
 * background, glow and texts under one opacity and one shift taken from the entrance. The glow is
 * painted directly, since its size follows the avatar's pulse. Whatever alters a line of text has
 * to redraw the layers before update(), or the old pixmap is shown again.
 */
#include "features/profile/presentation/screens/profile_header.h"

#include "core/localization/localization_scope.h"
#include "core/theme/fixed_colors.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "features/profile/presentation/components/avatar_picture.h"
#include "features/profile/presentation/screens/animated_avatar.h"
#include "features/profile/presentation/screens/header_card.h"
#include "features/profile/presentation/screens/header_shimmer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

using namespace profile_header;

namespace {

QFont nameFont() { return fonts::font(fonts::plusJakartaSans, 19, 700); }
QFont emailFont() { return fonts::font(fonts::plusJakartaSans, 14, 400); }
QFont memberFont() { return fonts::font(fonts::plusJakartaSans, 12, 400); }

// The glow behind the avatar at pulse p: a disc of radius `radius` + spread blurred by `blur`, as a
// radial gradient whose profile follows the blurred edge.
void paintGlow(QPainter &p, const QPointF &centre, double radius, double pulseValue)
{
    // At pulse 0 the spread is 1, the blur 12 and sigma about 7.4, so the glow reaches some 23
    // beyond the radius; at pulse 1 they are 4, 28 and 16.7, and it reaches 54.
    const double spread = 1 + 3 * pulseValue;
    const double blur = 12 + 16 * pulseValue;
    const double sigma = blur * 0.57735 + 0.5;  // a blur radius as a Gaussian's sigma
    const double edge = radius + spread;
    const double reach = edge + 3 * sigma;
    QColor color = fixed_colors::primary();
    color.setAlphaF(0.25 + 0.4 * pulseValue);
    QRadialGradient gradient(centre, reach);
    constexpr int kStops = 24;
    for (int i = 0; i <= kStops; ++i) {
        const double r = reach * i / kStops;
        // Half at the edge, about 0.84 one sigma inside and 0.16 one sigma outside; at the reach,
        // three sigma out, it is near 0.001, so the drawn ellipse shows no rim.
        const double intensity = 0.5 * std::erfc((r - edge) / (sigma * std::sqrt(2.0)));
        QColor c = color;
        c.setAlphaF(color.alphaF() * intensity);
        gradient.setColorAt(double(i) / kStops, c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, reach, reach);
}

} // namespace

ProfileHeader::ProfileHeader(ProviderContainer &container, QWidget *parent) : QWidget(parent), _entrance(this)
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
        _avatar->setToolTip(l10n::t("profile.changeAvatar"));
        _avatar->setAccessibleName(l10n::t("profile.changeAvatar"));
        renderLayers();
        update();
    });
    followTheme(this);
}

double ProfileHeader::entrance() const
{
    return _started ? entranceProgress(_entrance.value(1.0) * kEntranceMs) : 0.0;
}

QPainterPath ProfileHeader::cardShape() const
{
    QPainterPath path;
    path.addRoundedRect(cardRect(), kCardRadius, kCardRadius);
    return path;
}

ProfileHeader::Lines ProfileHeader::lines() const
{
    Lines l;
    if (!_user)
        return l;
    // The name as given when it is more than blanks; the example name otherwise.
    l.name = _user->fullName.trimmed().isEmpty() ? l10n::t("profile.exampleName") : _user->fullName;
    l.email = _user->email;
    // The year is that of the local date: an account made at 23:30 UTC on 31 December shows the
    // next year one hour east of UTC.
    if (_user->createdAt)
        l.memberSince = currentLocalizations().format(QStringLiteral("profile.memberSince"),
                                                      {{QStringLiteral("year"), _user->createdAt->toLocalTime().date().year()}});
    return l;
}

// The gaps of 4 and 6 must match those renderLayers passes to its line lambda, or the text block
// would sit off centre and the fixed height would not fit it. The 6 counts only when a third line
// follows.
double ProfileHeader::columnHeight() const
{
    double h = QFontMetricsF(nameFont()).height() + 4 + QFontMetricsF(emailFont()).height();
    if (_user && _user->createdAt)
        h += 6 + QFontMetricsF(memberFont()).height();
    return h;
}

int ProfileHeader::preferredHeight() const
{
    return qCeil(2 * kCardPadding + qMax(double(2 * kAvatarRadius), columnHeight()) + kRise);
}

void ProfileHeader::setUser(const User &user)
{
    _user = user;
    _avatar->setUser(user);
    const Lines l = lines();
    setAccessibleName(l.name);
    setAccessibleDescription(l.memberSince ? l.email + QStringLiteral(", ") + *l.memberSince : l.email);
    setFixedHeight(preferredHeight());
    // A new user with the same number of lines leaves the height as it was and brings no resize
    // event, so the layers are redrawn here.
    renderLayers();
    update();
}

void ProfileHeader::place()
{
    const QRectF card = cardRect();
    const QPointF centre(card.left() + kCardPadding + kAvatarRadius, card.center().y());
    // The box is kRise taller than wide, leaving room below for the entrance's shift;
    // toAlignedRect rounds outwards so no fraction is cut off.
    _avatar->setGeometry(QRectF(centre.x() - kAvatarBox, centre.y() - kAvatarBox, 2 * kAvatarBox, 2 * kAvatarBox + kRise)
                             .toAlignedRect());
    _shimmer->setGeometry(rect());
    _shimmer->raise();
}

void ProfileHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    renderLayers();
}

void ProfileHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per appearance of the header, also when it comes back after the error view; a window
    // restored from the task bar (a spontaneous show) only shows it again.
    if (!_started || !event->spontaneous()) {
        _started = true;
        _entrance.start([this] { update(); }, 0.0, 1.0, kEntranceMs, QEasingCurve::Linear);
    }
}

void ProfileHeader::renderLayers()
{
    const QSize size = cardRect().size().toSize();
    if (size.isEmpty())
        return;
    const double dpr = devicePixelRatioF();
    const QRectF card(QPointF(0, 0), QSizeF(size));

    // Allocated in device pixels and drawn in logical ones: a 400 by 100 card at a ratio of 1.5
    // gets 600 by 150 pixels and stays sharp.
    _background = QPixmap(size * dpr);
    _background.setDevicePixelRatio(dpr);
    _background.fill(Qt::transparent);
    {
        QPainter p(&_background);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, fixed_colors::gradientStart());
        gradient.setColorAt(1, fixed_colors::gradientEnd());
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(card, kCardRadius, kCardRadius);
    }

    _texts = QPixmap(size * dpr);
    _texts.setDevicePixelRatio(dpr);
    _texts.fill(Qt::transparent);
    const Lines l = lines();
    // Returning after the fill leaves a blank text layer, so the card is drawn without words until
    // setUser.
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
        p.setPen(fixed_colors::white(opacity));
        p.drawText(QRectF(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, width));
        y += metrics.height() + gapAfter;
    };
    line(l.name, nameFont(), 1.0, 4);
    line(l.email, emailFont(), 0.70, 6);
    if (l.memberSince)
        line(*l.memberSince, memberFont(), 0.54, 0);
}

void ProfileHeader::glowChanged()
{
    const QPointF c = _avatar->centre();
    // The area extends kRise further down because the entrance may still be shifting the card.
    // kGlowReach must cover the widest reach of paintGlow, or the outer rim would leave stale
    // pixels.
    const QRectF glow(c.x() - kGlowReach, c.y() - kGlowReach, 2 * kGlowReach, 2 * kGlowReach + kRise);
    update(glow.toAlignedRect().intersected(rect()));
}

void ProfileHeader::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The widget is declared opaque, so the exposed area must be filled even while the entrance is
    // at 0 and nothing else is drawn.
    p.fillRect(event->rect(), currentTheme().pageBackground);
    const double e = entrance();
    if (e <= 0 || _background.isNull())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(e);
    // At progress 0.25 the card has opacity 0.25 and sits 12 lower; the clip and the glow shift
    // with it, as they are set after the translation.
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
