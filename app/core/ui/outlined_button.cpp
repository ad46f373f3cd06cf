/*
 * Takes its default look from the theme's outlinedButton style and leaves the rest to ButtonBase.
 */
#include "core/ui/outlined_button.h"

#include "core/theme/app_theme.h"

OutlinedButton::OutlinedButton(const QString &text, QWidget *parent, StyleFn<ButtonStyle> style)
    : ButtonBase(text, std::move(style), parent)
{
}

ButtonStyle OutlinedButton::defaultStyle(const AppTheme &theme) const
{
    return theme.outlinedButton;
}
