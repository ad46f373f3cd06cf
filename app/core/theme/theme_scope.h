#pragma once

#include "core/theme/app_theme.h"
#include "core/animation/animation.h"

#include <QObject>

#include <functional>

class QWidget;

// The theme in force. The client has one window, so there is one scope per process: the root
// sets the theme, widgets read current() while they paint and repaint when it changes.
// setTheme() glides from the shown theme to the new one in 200 ms (linear): each frame blends
// only the colours (the new theme's fonts, shapes and styles are built once, by the caller), so
// current() passes through the intermediate colours. The application's QPalette and font, for
// stock widgets (tooltips, menus), are handed over once, when the new theme has been reached.
class ThemeScope : public QObject {
    Q_OBJECT
public:
    static ThemeScope &instance();

    const AppTheme &current() const { return _current; }
    const AppPalette &colors() const { return _current.palette; }
    // The theme the scope is heading for (equal to current() when no change is running).
    const AppTheme &target() const { return _to; }
    bool transitioning() const { return _transition.animating(); }

    static constexpr int kTransitionMs = 200;
    // Equal content to the theme already aimed at: nothing happens.
    void setTheme(AppTheme theme, bool animate = true);

Q_SIGNALS:
    // A new theme is aimed at: from now on current() has its fonts and shapes (and still the
    // colours shown so far). Emitted once per setTheme(), before its first themeChanged().
    void themeReplaced();
    // After every change of current(), also on each frame of a transition.
    void themeChanged();

private:
    ThemeScope();
    void arrive();
    void handToApplication();

    AppTheme _from;
    AppTheme _to;
    AppTheme _current;
    Animation _transition;
};

// The theme and the palette in force (appColors() never comes back empty: every theme has one).
const AppTheme &currentTheme();
const AppPalette &appColors();

// How a widget follows the theme, the one way for all: it repaints at every change (each frame
// of a transition too) and reads its style in paintEvent. `restyle`, when given, runs first
// whenever a new theme is aimed at, for what a paint cannot do: fonts and sizes of stock
// children, fixed heights, margins. Both stop when the widget goes.
void followTheme(QWidget *widget, std::function<void()> restyle = {});
