/*
 * Gives ButtonBase the theme's text button style as its default and adds nothing else.
 */
#include "core/ui/text_button.h"

#include "core/theme/app_theme.h"

TextButton::TextButton(const QString &text, QWidget *parent, StyleFn<ButtonStyle> style)
    : ButtonBase(text, std::move(style), parent)
{
}

ButtonStyle TextButton::defaultStyle(const AppTheme &theme) const
{
    return theme.textButton;
}
