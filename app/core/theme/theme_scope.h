#pragma once

#include "core/theme/app_theme.h"
#include "core/animation/animation.h"

#include <QObject>

// The theme in force. The client has one window, so there is one scope per process: the root
// sets the theme, widgets read current() while they paint and repaint on themeChanged().
// setTheme() glides from the shown theme to the new one in 200 ms (linear); during the glide
// current() is the blend, so palette colours pass through the intermediate values.
// It also hands the theme's QPalette and font to the application, so stock widgets follow.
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
    // After every change of current(), also on each frame of a transition.
    void themeChanged();

private:
    ThemeScope();
    void show(AppTheme theme);

    AppTheme _from;
    AppTheme _to;
    AppTheme _current;
    Animation _transition;
};

// The theme and the palette in force (appColors() never comes back empty: every theme has one).
const AppTheme &currentTheme();
const AppPalette &appColors();

// Runs `apply` now and again on every theme change while `receiver` lives.
template <typename F>
void followTheme(QObject *receiver, F apply)
{
    apply();
    QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, receiver, apply);
}
