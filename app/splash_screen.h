#pragma once

#include "core/animation/animation.h"
#include "core/ui/asset_image.h"

#include <QWidget>

// Shown while the stored session is examined: the logo, the brand name and a spinner. The group
// fades in while it rises from 12 % of its height below; the logo pulses until the router
// replaces the screen. It starts no work and never navigates. It paints the whole group itself,
// so each frame of its three motions is one repaint.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    static constexpr int kIntroMs = 700;
    static constexpr int kPulseMs = 1600;
    static constexpr int kLogoHeight = 104;

    // At intro progress t (0..1): the group's opacity, and its offset as a fraction of its height.
    static double fadeAt(double t);
    static double slideAt(double t);
    // At pulse progress t (0..1, the driver's value in either direction): the logo's scale.
    static double scaleAt(double t);

    // What is drawn now (tests).
    double opacity() const;
    double offsetFraction() const;
    double logoScale() const;
    // Whether the spinner turns (it does, unless animations are switched off).
    bool spinning() const { return _spin.animating(); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the parts sit in the group, which is centred in the screen before its offset.
    void layOutGroup();
    // What the motions repaint.
    QRect motionRect() const;
    void startDrivers();

    AssetPicture _logo;
    QSize _group;       // the group's size, with room around the logo for the pulse
    QRectF _logoRect;   // in the group
    QRect _nameRect;    // in the group
    QRectF _spinnerRect;  // in the group
    Animation _intro{this};
    Animation _pulse{this};
    Animation _spin{this};
    bool _started = false;
};
