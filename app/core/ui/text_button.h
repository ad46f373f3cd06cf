#pragma once

#include "core/ui/button_base.h"

// A link-style action in the primary colour, without a container.
class TextButton : public ButtonBase {
    Q_OBJECT
public:
    explicit TextButton(const QString &text = {}, QWidget *parent = nullptr, StyleFn<ButtonStyle> style = {});

protected:
    ButtonStyle defaultStyle(const AppTheme &theme) const override;
};
