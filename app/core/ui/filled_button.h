#pragma once

#include "core/ui/button_base.h"

// The theme's filled (primary) button: the main action of a form or a dialog.
class FilledButton : public ButtonBase {
    Q_OBJECT
public:
    explicit FilledButton(const QString &text = {}, QWidget *parent = nullptr, StyleFn<ButtonStyle> style = {});

protected:
    ButtonStyle defaultStyle(const AppTheme &theme) const override;
};
