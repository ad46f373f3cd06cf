#pragma once

#include "core/theme/styles.h"

#include <QWidget>

class Label;

// One transient message (the Material snackbar look): text on the inverse surface colour.
// Shown and removed by a MessageBarHost.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    explicit MessageBar(const QString &text, QWidget *parent = nullptr, StyleFn<MessageBarStyle> style = {});

    QString text() const;
    MessageBarStyle barStyle() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Width the bar would like on a surface `available` wide.
    int preferredWidth(int available) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    StyleFn<MessageBarStyle> _style;
    Label *_label = nullptr;
};
