#pragma once

#include "core/ui/button_base.h"

// A secondary action beside a filled button: transparent with an outline.
class OutlinedButton : public ButtonBase {
    Q_OBJECT
public:
    explicit OutlinedButton(const QString &text = {}, QWidget *parent = nullptr, StyleFn<ButtonStyle> style = {});

protected:
    ButtonStyle defaultStyle(const AppTheme &theme) const override;
};
