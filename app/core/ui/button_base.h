#pragma once

#include "core/theme/styles.h"
#include "core/ui/icon.h"

#include <QAbstractButton>

class StateLayer;

// The painted Material button the filled, outlined and text buttons share: rounded shape,
// optional leading icon, a state layer for hover, press and keyboard focus, and a focus ring
// while focused from the keyboard. Space and Enter press it.
class ButtonBase : public QAbstractButton {
    Q_OBJECT
public:
    // The style in force: the owner's variant, or the control's default of the current theme.
    ButtonStyle buttonStyle() const;
    void setStyleFn(StyleFn<ButtonStyle> style);

    void setLeadingIcon(Icon icon);
    Icon leadingIcon() const { return _icon; }

    // A resting button is drawn as a disabled one and takes no press, but keeps the keyboard
    // focus: Qt hands a disabled button's focus on to the next control and never gives it back.
    void setResting(bool resting);
    bool isResting() const { return _resting; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    ButtonBase(const QString &text, StyleFn<ButtonStyle> style, QWidget *parent);
    virtual ButtonStyle defaultStyle(const AppTheme &theme) const = 0;
    // Subclasses that draw something else in place of the label (a spinner) switch it off.
    void setLabelShown(bool shown);

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    StyleFn<ButtonStyle> _style;
    Icon _icon;
    bool _labelShown = true;
    bool _resting = false;
    StateLayer *_state;
};
