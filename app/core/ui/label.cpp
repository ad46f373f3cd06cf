/*
 * Resolves a LabelStyle against the current theme and feeds the result to QLabel in two halves.
 * The font is set when the style or the theme changes, because the size hint depends on it; the
 * colour waits for paintEvent, where it enters the palette just before QLabel paints.
 */
#include "core/ui/label.h"

#include "core/theme/theme_scope.h"

Label::Label(const QString &text, LabelStyle style, QWidget *parent) : QLabel(text, parent), _style(std::move(style))
{
    // Keeps QLabel from detecting rich text, so markup in a text shows as typed.
    setTextFormat(Qt::PlainText);
    followTheme(this, [this] { restyle(); });
}

void Label::setLabelStyle(LabelStyle style)
{
    _style = std::move(style);
    restyle();
    update();
}

TextStyle Label::resolvedStyle() const
{
    const AppTheme &theme = currentTheme();
    // The role comes first and the overrides go on top; an unset one leaves the role's value.
    TextStyle s = theme.textStyle(_style.role);
    if (_style.color)
        s.color = _style.color(theme);
    if (_style.weight)
        s = s.withWeight(*_style.weight);
    if (_style.pixelSize)
        s = s.withPixelSize(*_style.pixelSize);
    return s;
}

void Label::restyle()
{
    // The font decides the size: set it before the layout asks.
    const QFont font = resolvedStyle().font;
    if (this->font() != font)
        setFont(font);
}

void Label::paintEvent(QPaintEvent *event)
{
    const QColor color = resolvedStyle().color;
    QPalette p = palette();
    if (p.color(QPalette::WindowText) != color || p.color(QPalette::Text) != color) {
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        setPaletteWhilePainting(this, p);
    }
    QLabel::paintEvent(event);
}

void setPaletteWhilePainting(QWidget *widget, const QPalette &palette)
{
    // A palette change repaints the widget; it is being painted already, with this palette.
    const bool updatesWereDisabled = widget->testAttribute(Qt::WA_UpdatesDisabled);
    widget->setAttribute(Qt::WA_UpdatesDisabled, true);
    widget->setPalette(palette);
    // Puts back the earlier state, not plain false: updates may have been off before this call.
    widget->setAttribute(Qt::WA_UpdatesDisabled, updatesWereDisabled);
}

LabelStyle LabelStyle::secondary(TextRole role)
{
    LabelStyle style;
    style.role = role;
    style.color = [](const AppTheme &theme) { return theme.palette.textSecondary; };
    return style;
}
