#pragma once

#include "core/ui/icon.h"

#include <QWidget>

class Label;

// The notice box of the sign-up and recovery confirmations: a brand-tinted rounded box with an
// envelope icon and an address in semi-bold. The colours are the brand's, the same in both themes.
class EmailNotice : public QWidget {
    Q_OBJECT
public:
    EmailNotice(Icon icon, const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    Icon icon() const { return _icon; }

    static constexpr int kRadius = 12;
    static constexpr int kPadding = 20;
    static constexpr int kGap = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon _icon;
    Label *_text = nullptr;
};
