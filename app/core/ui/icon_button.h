#pragma once

#include "core/theme/styles.h"
#include "core/ui/icon.h"

#include <QAbstractButton>
#include <QKeySequence>

class StateLayer;

// A round icon-only button. Its tooltip is also its accessible name, so screen readers and the
// hover text say the same thing. A shortcut hint adds the keys that do the same to the tooltip,
// "Refresh (F5)", and to the accessible description.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(Icon icon, const QString &tooltip, QWidget *parent = nullptr, StyleFn<IconButtonStyle> style = {});

    Icon icon() const { return _icon; }
    void setIcon(Icon icon);
    void setTooltip(const QString &tooltip);
    QString tooltip() const { return _tooltip; }
    // Keys that do what the button does (whoever handles them); empty: none.
    void setShortcutHint(const QKeySequence &keys);
    QKeySequence shortcutHint() const { return _shortcutHint; }
    // A fixed icon colour instead of the style's (destructive actions).
    void setColorOverride(std::optional<QColor> color);

    IconButtonStyle iconButtonStyle() const;
    void setStyleFn(StyleFn<IconButtonStyle> style);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyTooltip();

    Icon _icon;
    QString _tooltip;
    QKeySequence _shortcutHint;
    std::optional<QColor> _colorOverride;
    StyleFn<IconButtonStyle> _style;
    StateLayer *_state;
};
