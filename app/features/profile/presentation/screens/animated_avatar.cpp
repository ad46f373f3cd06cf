#include "features/profile/presentation/screens/animated_avatar.h"

#include "core/localization/localization_scope.h"
#include "core/state/task_runner.h"
#include "core/theme/fixed_colors.h"
#include "core/theme/fonts.h"
#include "core/ui/accessible_factory.h"
#include "core/ui/icon.h"
#include "core/ui/key_events.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/state_layer.h"
#include "features/profile/application/avatar_controller.h"
#include "features/profile/presentation/components/avatar_picture.h"
#include "features/profile/presentation/screens/header_card.h"
#include "features/profile/presentation/screens/header_motion.h"
#include "features/profile/presentation/screens/profile_header.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace profile_header;

namespace {

// A button with a press action, which picks as a press does.
class AvatarAccessible : public QAccessibleWidget {
public:
    explicit AvatarAccessible(AnimatedAvatar *avatar) : QAccessibleWidget(avatar, QAccessible::Button) {}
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
    if (auto *avatar = qobject_cast<AnimatedAvatar *>(object))
        return new AvatarAccessible(avatar);
    return nullptr;
}

} // namespace

AnimatedAvatar::AnimatedAvatar(ProviderContainer &container, ProfileHeader *header)
    : QWidget(header), _container(container), _header(header), _picture(new AvatarPicture(container, this, 2 * kAvatarRadius)), _c(this)
{
    installAccessibleFactory(avatarFactory);
    setObjectName(QStringLiteral("profileAvatar"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _state = new StateLayer(this);
    connect(_picture, &AvatarPicture::changed, this, qOverload<>(&QWidget::update));
}

void AnimatedAvatar::setUser(const User &user)
{
    _picture->setUser(user);
}

QPointF AnimatedAvatar::centre() const
{
    return QRectF(geometry()).center() - QPointF(0, kRise / 2);
}

double AnimatedAvatar::pulseValue() const
{
    // The driver runs 0 to 1 over both ways; fold it into there and back.
    const double v = _c.value(0.0);
    return std::round(pulse(v < 0.5 ? 2 * v : 2 - 2 * v) * kPulseSteps) / kPulseSteps;
}

void AnimatedAvatar::tick()
{
    // Only a new step is worth a frame.
    const double shown = pulseValue();
    if (shown == _shownPulse)
        return;
    _shownPulse = shown;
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
    _picture->paint(p, circle, fixed_colors::primary(), fonts::font(fonts::plusJakartaSans, 22, 700),
                    fixed_colors::white());

    // The badge, not clipped, over the lower right of the circle's edge.
    const double r = kBadgeDiameter / 2;
    const QPointF bc(kAvatarRadius + kBadgeOverlap - r, kAvatarRadius + kBadgeOverlap - r);
    p.setPen(Qt::NoPen);
    p.setBrush(fixed_colors::gradientStart());
    p.drawEllipse(bc, r, r);
    p.setBrush(fixed_colors::accent());
    p.drawEllipse(bc, r - kBadgeBorder, r - kBadgeBorder);
    icons::cameraAlt.paint(p, QRectF(bc.x() - kBadgeIconSize / 2.0, bc.y() - kBadgeIconSize / 2.0, kBadgeIconSize, kBadgeIconSize),
                           kBadgeIconSize, fixed_colors::white());

    // The keyboard's mark: a ring around the circle, light on the dark card.
    if (_state->keyboardFocus()) {
        p.setPen(QPen(fixed_colors::white(0.9), 2));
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
    const int key = event->key();
    if (isPlainKey(event) && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        _openOptions();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnimatedAvatar::_openOptions()
{
    // Straight to the picture library: there is no menu of sources on the desktop.
    launchTask(_pick(ImageSource::gallery), "Picking the avatar");
}

QCoro::Task<> AnimatedAvatar::_pick(ImageSource source)
{
    const WidgetGuard self(this);
    const auto controller = _container.readShared(avatarControllerProvider);
    bool failed = false;
    try {
        co_await controller->pick(source);
    } catch (...) {
        failed = true;
    }
    // A new picture shows through the avatar state; a bar already showing stays.
    if (failed && self)
        MessageBarHost::of(this)->enqueue(l10n::t("profile.imageLoadError"));
}
