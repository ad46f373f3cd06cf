/*
 * Holds the process-wide theme and moves it to a new one, at once or by a linear blend. setTheme()
 * fixes the two ends and announces the new theme; then it either arrives directly or lets the
 * transition write a blend into _current frame by frame. Both ways end in arrive(), which hands
 * the palette and fonts to the application. Widgets join through followTheme() and read
 * currentTheme() while they paint.
 */
#include "core/theme/theme_scope.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace {

bool sameLook(const AppTheme &a, const AppTheme &b)
{
    const auto &roles = material::colorSchemeRoles();
    for (const auto &role : roles)
        if (a.scheme.*role.member != b.scheme.*role.member)
            return false;
    return a.brightness == b.brightness && a.palette == b.palette && a.inputFill == b.inputFill
        && a.onFilledButton == b.onFilledButton;
}

} // namespace

ThemeScope &ThemeScope::instance()
{
    static ThemeScope *scope = new ThemeScope;  // lives as long as the process
    return *scope;
}

ThemeScope::ThemeScope() : _from(AppTheme::light()), _to(_from), _current(_from)
{
    handToApplication();
}

void ThemeScope::setTheme(AppTheme theme, bool animate)
{
    // Compared with the goal, not with what is shown, so repeating a request during a transition
    // does not restart it.
    if (sameLook(theme, _to))
        return;
    // Starting from the shown colours lets a change made halfway through another one go on without
    // a jump.
    _from = _current;
    _to = std::move(theme);
    // Has to come before themeReplaced(): the restyle callbacks read current() and need the new
    // fonts and shapes there.
    _current = AppTheme::lerp(_from, _to, 0);
    Q_EMIT themeReplaced();
    if (!animate) {
        _transition.stop();
        arrive();
        return;
    }
    _transition.start(
        [this] {
            const double t = _transition.value(1.0);
            if (t >= 1.0 && !_transition.animating()) {
                arrive();
                return;
            }
            _current = AppTheme::lerp(_from, _to, t);
            Q_EMIT themeChanged();
        },
        0.0, 1.0, kTransitionMs, QEasingCurve::Linear);
}

void ThemeScope::arrive()
{
    _current = _to;
    handToApplication();
    Q_EMIT themeChanged();
}

void ThemeScope::handToApplication()
{
    // Without a QApplication there is no widget palette or font to set; the cast also yields null
    // when no application object exists.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QPalette palette = _current.qpalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    QToolTip::setFont(_current.text.bodySmall.font);
    // Setting the application font sends a change event to the widgets, so an equal font is not
    // set again.
    if (QApplication::font() != _current.defaultFont())
        QApplication::setFont(_current.defaultFont());
}

const AppTheme &currentTheme()
{
    return ThemeScope::instance().current();
}

const AppPalette &appColors()
{
    return ThemeScope::instance().colors();
}

void followTheme(QWidget *widget, std::function<void()> restyle)
{
    ThemeScope &scope = ThemeScope::instance();
    if (restyle) {
        restyle();
        // `widget` is the context object, so the connection ends with it and the captured pointer
        // is not used afterwards.
        QObject::connect(&scope, &ThemeScope::themeReplaced, widget, [widget, restyle = std::move(restyle)] {
            restyle();
            widget->update();
        });
    }
    QObject::connect(&scope, &ThemeScope::themeChanged, widget, qOverload<>(&QWidget::update));
}
