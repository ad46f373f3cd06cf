#pragma once

#include "core/animation/animation.h"
#include "features/auth/data/models/user.h"
#include "features/profile/presentation/screens/header_motion.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>

class AnimatedAvatar;
class HeaderShimmer;
class ProviderContainer;

// The dark card at the top of the profile: the avatar, the name, the e-mail address and the
// year the account was made, over the fixed navy gradient, with the band sweeping across it.
// The card's still parts (gradient, texts) are painted once into pixmaps; a frame of the pulse
// or the band repaints only their rectangles from those.
//
// Each appearance starts with the entrance: the card fades in while it rises 16 into place.
// Below the card the widget keeps those 16 free for it to slide through.
class ProfileHeader : public QWidget {
    Q_OBJECT
public:
    ProfileHeader(ProviderContainer &container, QWidget *parent);

    void setUser(const User &user);
    AnimatedAvatar *avatar() const { return _avatar; }
    HeaderShimmer *shimmer() const { return _shimmer; }

    // The entrance: 0 before the header first shows, then 0 to 1 over 550 ms; the card is drawn
    // with that opacity, shifted down by (1 - progress) × 16.
    double entrance() const;
    // The card, without the room below it that the entrance slides through.
    QRectF cardRect() const { return QRectF(0, 0, width(), height() - profile_header::kRise); }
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
