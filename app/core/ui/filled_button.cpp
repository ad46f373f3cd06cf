/*
 * Hands text and style to ButtonBase and supplies the theme's filledButton as the default style.
 */
#include "core/ui/filled_button.h"

#include "core/theme/app_theme.h"

FilledButton::FilledButton(const QString &text, QWidget *parent, StyleFn<ButtonStyle> style)
    : ButtonBase(text, std::move(style), parent)
{
}

ButtonStyle FilledButton::defaultStyle(const AppTheme &theme) const
{
    return theme.filledButton;
}
