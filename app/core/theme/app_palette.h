#pragma once

#include <QColor>

// The app's own ten colours, carried by every theme and read by screens through appColors().
// Immutable: light() and dark() are the two instances; a theme change blends them with lerp().
class AppPalette {
public:
    QColor gradientStart;  // first colour of the deep-navy brand gradient
    QColor gradientEnd;    // second colour of the brand gradient
    QColor primary;        // brand indigo: primary buttons, links, focused fields, section icons
    QColor accent;         // warm amber highlight
    QColor background;     // page background, top bar background
    QColor surface;        // cards, dialogs, bottom sheets, section boxes
    QColor border;         // outlines of fields and boxes, dividers
    QColor textPrimary;    // main text, top bar text, field labels
    QColor textSecondary;  // subtitles, hints, explanations, time stamps; default icon colour
    QColor danger;         // errors and destructive actions

    static const AppPalette &light();
    static const AppPalette &dark();

    // Every colour blended channel by channel (alpha included), rounded to the nearest step:
    // t = 0 gives this palette, t = 1 gives `other`.
    AppPalette lerp(const AppPalette &other, double t) const;
    // The blend a theme transition asks of its extension: anything that is not a palette
    // (nullptr) leaves this palette as it is.
    AppPalette lerp(const AppPalette *other, double t) const;

    bool operator==(const AppPalette &) const = default;
};

// One colour blended channel by channel; the building block of every theme blend.
QColor lerpColor(const QColor &a, const QColor &b, double t);
