/*
 * Draws a round avatar as a button and feeds its press states to a StateLayer. AvatarPicture
 * decides and paints what is inside the circle, and the user and picture queries are passed on to
 * it; its changed signal triggers a repaint here. Colours are read from the current theme at each
 * paint.
 */
#include "features/home/presentation/avatar_button.h"

#include "core/theme/fixed_colors.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "core/ui/key_events.h"
#include "core/ui/state_layer.h"
#include "features/profile/presentation/components/avatar_picture.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

AvatarButton::AvatarButton(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent), _avatar(new AvatarPicture(container, this, 2 * kRadius)), _state(new StateLayer(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The clickable square is 40 wide, larger than the avatar, whose diameter is 2 * 15 = 30.
    setFixedSize(kTarget, kTarget);
    connect(_avatar, &AvatarPicture::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, _state, [this] { _state->setPressed(true); });
    connect(this, &QAbstractButton::released, _state, [this] { _state->setPressed(false); });
    followTheme(this);
}

void AvatarButton::setUser(const std::optional<User> &user)
{
    _avatar->setUser(user);
}

bool AvatarButton::showsPicture() const
{
    return _avatar->showsPicture();
}

const QImage &AvatarButton::picture() const
{
    return _avatar->picture();
}

QString AvatarButton::initials() const
{
    return _avatar->initials();
}

// Paints from back to front: the state layer over the whole target, the avatar on top of it, the
// focus ring last so that nothing covers it.
void AvatarButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target(rect());
    QPainterPath round;
    round.addEllipse(target);
    _state->paint(painter, round, theme.topBar.foreground);

    // Centres the avatar in the target: with the centre at (20, 20) the circle starts at (5, 5)
    // and is 30 wide, which leaves a rim of 5 where the state layer shows.
    const QRectF circle(target.center() - QPointF(kRadius, kRadius), QSizeF(2 * kRadius, 2 * kRadius));
    _avatar->paint(painter, circle, theme.palette.primary, fonts::font(fonts::plusJakartaSans, 12, 700),
                   fixed_colors::white());
    _state->paintFocusRing(painter, target, target.width() / 2, theme.iconButton.focusRing);
}

// Enter is handled here through animateClick(), which presses the button and releases it shortly
// after, so the pressed and released connections light up the state layer as a mouse click would.
// Other keys, Space among them, go to the base class.
void AvatarButton::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEnter(event)) {
        _state->setKeyboardFocus(true);
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
