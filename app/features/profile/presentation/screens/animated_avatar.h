#pragma once

#include "core/animation/animation.h"

#include <QPointF>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AvatarPicture;
enum class ImageSource;
class ProfileHeader;
class ProviderContainer;
class StateLayer;
class User;

// The avatar of the profile header: the picture (or initials) in a circle of radius 32, the edit
// badge, and the pulse. A press on it, or Enter or Space, picks a new picture; to assistive
// technology it is a button with a press action. The glow behind it lies under the card's texts,
// so the header paints that.
class AnimatedAvatar : public QWidget {
    Q_OBJECT
public:
    AnimatedAvatar(ProviderContainer &container, ProfileHeader *header);

    void setUser(const User &user);
    AvatarPicture *picture() const { return _picture; }
    // The pulse now, 0 to 1, in steps of 1 / kPulseSteps. The pulse is slow (the circle grows by
    // under two pixels in 2.4 s): in these steps it looks as smooth as at every frame and costs
    // about a third of the frames.
    static constexpr int kPulseSteps = 48;
    double pulseValue() const;
    // The circle's centre in the header, at rest (the box has the entrance's room below).
    QPointF centre() const;

    // What a press does: straight to the picture library.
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
    QCoro::Task<> _pick(ImageSource source);
    void tick();

    ProviderContainer &_container;
    ProfileHeader *_header;
    AvatarPicture *_picture;
    StateLayer *_state;
    bool _pressed = false;
    Animation _c;  // 0 to 1 over two pulses; the pulse runs there and back in it
    double _shownPulse = -1;  // the step last asked to be painted
};
