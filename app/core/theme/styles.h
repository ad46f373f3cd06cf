#pragma once

#include "core/theme/fonts.h"

#include <QColor>
#include <QFont>
#include <QMargins>

#include <functional>

class AppTheme;

// The style values of the widget kit. Every control reads one of these from the theme in force
// (AppTheme has a default of each) unless its owner hands it a variant: a function of the theme,
// usually "copy the default and change a field", so the variant follows theme changes too.
template <typename Style>
using StyleFn = std::function<Style(const AppTheme &)>;

struct TextStyle {
    QFont font{};
    QColor color{};

    TextStyle withColor(const QColor &c) const { return {font, c}; }
    TextStyle withWeight(int weight) const
    {
        TextStyle s = *this;
        s.font.setWeight(static_cast<QFont::Weight>(weight));
        return s;
    }
    // `px` at the normal text size; the desktop's text scale applies.
    TextStyle withPixelSize(int px) const
    {
        TextStyle s = *this;
        s.font.setPixelSize(fonts::scaled(px));
        return s;
    }
    bool operator==(const TextStyle &) const = default;
};

// The Material type scale, by role.
enum class TextRole {
    displayLarge, displayMedium, displaySmall,
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
    labelLarge, labelMedium, labelSmall,
};

struct TextTheme {
    TextStyle displayLarge{}, displayMedium{}, displaySmall{};
    TextStyle headlineLarge{}, headlineMedium{}, headlineSmall{};
    TextStyle titleLarge{}, titleMedium{}, titleSmall{};
    TextStyle bodyLarge{}, bodyMedium{}, bodySmall{};
    TextStyle labelLarge{}, labelMedium{}, labelSmall{};

    const TextStyle &operator[](TextRole role) const;
    TextStyle &operator[](TextRole role);
};

struct BorderSide {
    QColor color{};
    double width = 1;
    bool operator==(const BorderSide &) const = default;
};

// Outlined text input.
struct TextFieldStyle {
    QColor fill{};
    int padding = 16;  // between the outline and the text, every side
    double radius = 12;
    BorderSide border{};              // enabled, not focused
    BorderSide focusedBorder{};
    BorderSide errorBorder{};
    BorderSide focusedErrorBorder{};
    BorderSide disabledBorder{};
    TextStyle text{};
    TextStyle hint{};
    TextStyle error{};       // the message under the field
    QColor icon{};           // leading and trailing icons
    QColor selection{};      // selected-text background
    int iconSize = 24;
    int iconInset = 12;    // from the outline to a leading or trailing icon
    int iconGap = 16;      // from a leading icon to the text
    int errorGap = 4;      // from the outline to the message under it
    int durationMs = 150;  // focus and error outline changes
};

// A corner radius that the painter clamps to half the height: a stadium.
inline constexpr double kFullyRounded = 1e6;

// Filled, outlined and text buttons share one shape of style.
struct ButtonStyle {
    QColor background{};          // transparent for text buttons
    QColor foreground{};          // label and icon
    QColor disabledBackground{};
    QColor disabledForeground{};
    BorderSide outline{Qt::transparent, 0};
    BorderSide disabledOutline{Qt::transparent, 0};
    QColor stateLayer{};          // tint of hover, press and keyboard focus
    QColor focusRing{};
    double radius = 12;           // kFullyRounded: half the height, whatever the height
    QFont font{};
    int height = 48;
    int minWidth = 64;
    int paddingX = 24;
    int iconSize = 18;
    int iconGap = 8;
};

struct IconButtonStyle {
    QColor color{};
    QColor disabledColor{};
    QColor stateLayer{};
    QColor focusRing{};
    int size = 40;      // the round target
    int iconSize = 24;
};

struct ProgressStyle {
    QColor color{};
    int size = 36;
    double stroke = 4;
};

struct TopBarStyle {
    QColor background{};
    QColor foreground{};      // title and icons
    TextStyle title{};
    int height = 64;
    int paddingX = 4;       // before the back button and after the last action
    int titleInset = 16;    // title start without a back button
};

// Cards, dialogs, sheets: a rounded surface.
struct CardStyle {
    QColor background{};
    double radius = 12;
    BorderSide outline{Qt::transparent, 0};
};

struct DividerStyle {
    QColor color{};
    double thickness = 1;
    int indent = 0;
    int endIndent = 0;
};

struct IconStyle {
    QColor color{};
    int size = 24;
};

struct MessageBarStyle {
    QColor background{};
    QColor foreground{};
    TextStyle text{};
    double radius = 4;
    QMargins padding{16, 14, 16, 14};
    int margin = 16;         // from the host's edges
    int maxWidth = 600;
    int durationMs = 4000;   // how long one bar stays
    int transitionMs = 250;  // slide in and out
};

struct DialogStyle {
    QColor background{};
    QColor scrim{};
    double radius = 28;
    QMargins inset{40, 24, 40, 24};  // kept free around the dialog
    int minWidth = 280;
    int maxWidth = 560;
    TextStyle title{};
    int transitionMs = 150;
};

struct BottomSheetStyle {
    QColor background{};
    QColor scrim{};
    double radius = 28;  // top corners
    int maxWidth = 640;
    int transitionMs = 250;
};

// The Material 3 switch: a pill track with a round handle that grows when on and when pressed.
struct SwitchStyle {
    QColor trackOn{};
    QColor trackOff{};
    QColor trackOutlineOff{};
    QColor handleOn{};
    QColor handleOff{};
    QColor handleHoverOn{};    // hovered or pressed
    QColor handleHoverOff{};
    QColor disabledTrackOn{};
    QColor disabledTrackOff{};
    QColor disabledHandleOn{};
    QColor disabledHandleOff{};
    QColor stateLayerOn{};
    QColor stateLayerOff{};
    QColor focusRing{};
    int trackWidth = 52;
    int trackHeight = 32;
    double outlineWidth = 2;
    int handleOffSize = 16;      // diameters
    int handleOnSize = 24;
    int handlePressedSize = 28;
    int stateLayerSize = 40;
    int durationMs = 200;    // the handle's travel
};

// A drop-down control without an underline: the chosen label and an expand arrow.
struct DropdownStyle {
    TextStyle text{};
    QColor icon{};
    QColor disabledText{};
    QColor stateLayer{};
    QColor focusRing{};
    int height = 40;
    int paddingLeft = 12;
    int paddingRight = 4;
    int iconSize = 24;
    int iconGap = 4;
    double radius = 8;   // of the hover and focus shape
};

// The menu of a drop-down: a rounded, raised surface with one row per choice.
struct MenuStyle {
    QColor background{};
    BorderSide outline{Qt::transparent, 0};
    QColor shadow{};
    TextStyle item{};
    QColor selectedItem{};   // label of the current choice
    QColor stateLayer{};
    double radius = 12;
    int itemHeight = 48;
    int itemPaddingX = 16;
    int paddingY = 8;
    int minWidth = 112;
    int maxWidth = 280;
    int gap = 4;             // between the control and the menu
    int margin = 8;          // kept free from the window's edges
    int shadowBlur = 12;
    int transitionMs = 150;
};

// The pull-to-refresh indicator: a raised disc holding a progress arc.
struct RefreshIndicatorStyle {
    QColor background{};
    QColor color{};
    QColor shadow{};
    int size = 40;
    double stroke = 2.5;
    int displacement = 40;   // the disc's centre rests this far below the area's top, plus half its size
    int triggerDistance = 80; // pull (after resistance) that arms the refresh
    int transitionMs = 200;
};
