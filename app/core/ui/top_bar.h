#pragma once

#include "core/ui/icon.h"
#include "core/theme/styles.h"

#include <QWidget>

#include <functional>

class IconButton;
class Label;
class QHBoxLayout;

// The Material small top app bar: an optional back button, the title, and actions at the end.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(const QString &title = {}, QWidget *parent = nullptr, StyleFn<TopBarStyle> style = {});

    void setTitle(const QString &title);
    QString title() const;
    // Shows the back arrow; pressing it runs `onBack`.
    IconButton *setBackAction(const QString &tooltip, std::function<void()> onBack);
    IconButton *backButton() const { return _back; }
    // An icon action in the bar's foreground colour, after the ones added before.
    IconButton *addAction(Icon icon, const QString &tooltip, std::function<void()> onPressed);
    // Any other control (an avatar button), after the actions added before.
    void addActionWidget(QWidget *widget);

    TopBarStyle topBarStyle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    IconButton *makeButton(Icon icon, const QString &tooltip, std::function<void()> onPressed);

    StyleFn<TopBarStyle> _style;
    QHBoxLayout *_layout = nullptr;
    IconButton *_back = nullptr;
    Label *_title = nullptr;
};
