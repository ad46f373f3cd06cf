#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/material_color/color_scheme.h"
#include "core/theme/styles.h"

#include <QPalette>

// A complete light or dark look: the Material colour scheme, the type scale, the style of every
// kit control, a QPalette for stock widgets, and the AppPalette extension. A plain value; each
// call of light() or dark() builds a new one, nothing is cached. Fonts and shapes are the same in
// both; every colour derives from the palette, the scheme and the two fixed inputs below.
class AppTheme {
public:
    enum class Brightness { light, dark };

    static AppTheme light();
    static AppTheme dark();
    static AppTheme _build(Brightness brightness, const AppPalette &palette);

    // The theme shown at fraction t of a change from `a` to `b`: every colour blended channel by
    // channel (the palette through AppPalette::lerp), fonts and sizes taken from `b` (so at t = 0
    // it has the colours of `a` and the shapes of `b`). Only colours are computed: cheap enough
    // for every frame of a transition.
    static AppTheme lerp(const AppTheme &a, const AppTheme &b, double t);

    Brightness brightness = Brightness::light;
    bool isDark() const { return brightness == Brightness::dark; }

    material::ColorScheme scheme;  // 0xAARRGGBB per role
    QColor color(uint32_t material::ColorScheme::*role) const { return QColor::fromRgba(scheme.*role); }

    TextTheme text;
    const TextStyle &textStyle(TextRole role) const { return text[role]; }

    // Fixed values that are neither scheme roles nor palette fields.
    QColor inputFill;          // 0xFFFFFFFF light, 0xFF0F1628 dark
    QColor onFilledButton;     // 0xFFFFFFFF light, 0xFF0E1424 dark
    // The same in both brightnesses.
    QColor brandMark;          // 0xFF4F5BD5, the logo's indigo: the splash spinner, e-mail notice icons
    QColor onBrandFill;        // white: initials on the avatar circle, the spinner of a busy filled button

    TopBarStyle topBar;
    CardStyle card;
    DialogStyle dialog;
    BottomSheetStyle bottomSheet;
    DividerStyle divider;
    IconStyle icon;
    TextFieldStyle textField;
    ButtonStyle filledButton;
    ButtonStyle outlinedButton;
    ButtonStyle textButton;
    IconButtonStyle iconButton;
    ProgressStyle progress;
    MessageBarStyle messageBar;
    SwitchStyle switchStyle;
    DropdownStyle dropdown;
    MenuStyle menu;
    RefreshIndicatorStyle refreshIndicator;
    QColor pageBackground;

    // The only extension; every theme has one.
    AppPalette palette;

    // Stock widgets (scroll bars, menus, tooltips) follow the theme through this.
    QPalette qpalette() const;
    // Running text of stock widgets.
    QFont defaultFont() const { return text.bodyMedium.font; }
};
