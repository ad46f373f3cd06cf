#include "core/theme/theme_scope.h"

#include <QApplication>
#include <QToolTip>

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
    show(_current);
}

void ThemeScope::setTheme(AppTheme theme, bool animate)
{
    if (sameLook(theme, _to))
        return;
    _from = _current;
    _to = std::move(theme);
    if (!animate) {
        _transition.stop();
        show(_to);
        return;
    }
    _transition.start(
        [this] {
            const double t = _transition.value(1.0);
            show(t >= 1.0 ? _to : AppTheme::lerp(_from, _to, t));
        },
        0.0, 1.0, kTransitionMs, QEasingCurve::Linear);
}

void ThemeScope::show(AppTheme theme)
{
    _current = std::move(theme);
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QPalette palette = _current.qpalette();
        QApplication::setPalette(palette);
        QToolTip::setPalette(palette);
        QToolTip::setFont(_current.text.bodySmall.font);
        if (QApplication::font() != _current.defaultFont())
            QApplication::setFont(_current.defaultFont());
    }
    Q_EMIT themeChanged();
}

const AppTheme &currentTheme()
{
    return ThemeScope::instance().current();
}

const AppPalette &appColors()
{
    return ThemeScope::instance().colors();
}
