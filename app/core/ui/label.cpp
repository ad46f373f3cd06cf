#include "core/ui/label.h"

#include "core/theme/theme_scope.h"

Label::Label(const QString &text, LabelStyle style, QWidget *parent) : QLabel(text, parent), _style(std::move(style))
{
    setTextFormat(Qt::PlainText);
    followTheme(this, [this] { applyTheme(); });
}

void Label::setLabelStyle(LabelStyle style)
{
    _style = std::move(style);
    applyTheme();
}

TextStyle Label::resolvedStyle() const
{
    const AppTheme &theme = currentTheme();
    TextStyle s = theme.textStyle(_style.role);
    if (_style.color)
        s.color = _style.color(theme);
    if (_style.weight)
        s = s.withWeight(*_style.weight);
    if (_style.pixelSize)
        s = s.withPixelSize(*_style.pixelSize);
    return s;
}

void Label::applyTheme()
{
    const TextStyle s = resolvedStyle();
    if (font() != s.font)
        setFont(s.font);
    QPalette p = palette();
    if (p.color(QPalette::WindowText) != s.color) {
        p.setColor(QPalette::WindowText, s.color);
        p.setColor(QPalette::Text, s.color);
        setPalette(p);
    }
}

LabelStyle LabelStyle::secondary(TextRole role)
{
    LabelStyle style;
    style.role = role;
    style.color = [](const AppTheme &theme) { return theme.palette.textSecondary; };
    return style;
}
