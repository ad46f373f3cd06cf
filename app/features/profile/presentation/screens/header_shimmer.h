#pragma once

#include "core/animation/animation.h"

#include <QRect>
#include <QWidget>

class ProfileHeader;

// The light band that sweeps across the profile header's card, laid over the whole card. It
// ignores the pointer, so presses reach the avatar beneath. Each frame it repaints only the strip
// the band left and the one it entered.
class HeaderShimmer : public QWidget {
    Q_OBJECT
public:
    explicit HeaderShimmer(ProfileHeader *header);

    // The band's shift now, as a fraction of the card's width.
    double shift() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect bandRect(double shift) const;
    void tick();

    ProfileHeader *_header;
    QRect _lastBand;
    Animation _c;
};
