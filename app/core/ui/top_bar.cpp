/*
 * Arranges an optional back button, a title and trailing actions in one row of fixed height, over
 * a filled background. The title is the only stretching item, which pushes the actions behind it
 * to the end. Colours and sizes come from topBarStyle(), and restyle() applies the margins, title
 * font and height again when the theme changes or a back button is set.
 */
#include "core/ui/top_bar.h"

#include "core/theme/theme_scope.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kButtonGap = 8;  // between the back button and the title, and between actions
}

TopBar::TopBar(const QString &title, QWidget *parent, StyleFn<TopBarStyle> style)
    : QWidget(parent), _style(std::move(style))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _layout = new QHBoxLayout(this);
    _layout->setSpacing(0);
    _title = new Label(title, LabelStyle{TextRole::titleLarge, [this](const AppTheme &) { return topBarStyle().foreground; }},
                       this);
    _title->setTextInteractionFlags(Qt::NoTextInteraction);
    // Ignoring the title's preferred width keeps a long title from forcing the bar wider; it gets
    // whatever the buttons leave.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _layout->addWidget(_title, 1);
    followTheme(this, [this] { restyle(); });
}

void TopBar::setTitle(const QString &title)
{
    _title->setText(title);
    _title->setAccessibleName(title);
}

QString TopBar::title() const
{
    return _title->text();
}

TopBarStyle TopBar::topBarStyle() const
{
    return _style ? _style(currentTheme()) : currentTheme().topBar;
}

IconButton *TopBar::makeButton(Icon icon, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new IconButton(icon, tooltip, this, [this](const AppTheme &theme) {
        IconButtonStyle st = theme.iconButton;
        st.color = st.stateLayer = topBarStyle().foreground;
        return st;
    });
    connect(button, &IconButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    return button;
}

IconButton *TopBar::setBackAction(const QString &tooltip, std::function<void()> onBack)
{
    if (!_back) {
        _back = makeButton(icons::arrowBack, tooltip, std::move(onBack));
        _layout->insertWidget(0, _back);
        // Fixed positions 0 and 1 put the button and its gap ahead of the title, even when actions
        // were added earlier.
        _layout->insertSpacing(1, kButtonGap);
    }
    restyle();
    return _back;
}

IconButton *TopBar::addAction(Icon icon, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = makeButton(icon, tooltip, std::move(onPressed));
    addActionWidget(button);
    return button;
}

void TopBar::addActionWidget(QWidget *widget)
{
    // The bar becomes the owner. Reparenting hides a widget, hence the show() at the end.
    widget->setParent(this);
    _layout->addSpacing(kButtonGap / 2);
    _layout->addWidget(widget, 0, Qt::AlignVCenter);
    widget->show();
}

void TopBar::restyle()
{
    const TopBarStyle st = topBarStyle();
    // The start margin depends on whether a back button exists, so setBackAction() must call this
    // after creating one. With paddingX 4 and titleInset 16, it goes from 16 to 8.
    const int start = _back ? st.paddingX + 4 : st.titleInset;
    _layout->setContentsMargins(start, 0, st.paddingX + 4, 0);
    _title->setFont(st.title.font);
    setFixedHeight(st.height);
}

QSize TopBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), topBarStyle().height);
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), topBarStyle().background);
}
