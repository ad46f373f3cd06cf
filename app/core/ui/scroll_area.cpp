#include "core/ui/scroll_area.h"

#include "core/theme/theme_scope.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// The geometry of the slim bar; the style sheet is scoped to the scroll bar alone, so nothing else
// changes style. Its own painting is see-through: the handle is painted by ThemedScrollBar.
const char *const kScrollBarSheet =
    "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
    "QScrollBar::handle:vertical { background: transparent; border-radius: 3px; min-height: 32px; margin: 0 1px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }";

constexpr int kHandleInset = 1;     // the handle's side margin
constexpr double kHandleRadius = 3;

// A vertical scroll bar whose handle is painted in the theme's secondary text colour.
class ThemedScrollBar : public QScrollBar {
public:
    explicit ThemedScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
    {
        setStyleSheet(QString::fromLatin1(kScrollBarSheet));
        setAttribute(Qt::WA_Hover);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        if (slider.isEmpty() || maximum() == minimum())
            return;
        const bool hovered = (option.state & QStyle::State_MouseOver)
            && (option.activeSubControls & QStyle::SC_ScrollBarSlider);
        QColor handle = currentTheme().palette.textSecondary;
        handle.setAlphaF(hovered ? 0.7 : 0.45);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(handle);
        p.drawRoundedRect(QRectF(slider.adjusted(kHandleInset, 0, -kHandleInset, 0)), kHandleRadius, kHandleRadius);
    }
};

} // namespace

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    // The content's controls take the focus (and get scrolled into view); the area itself never does.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBar(new ThemedScrollBar(this));
    // Qt scrolls to a control only when the focus moves from one of the content's controls to the
    // next; Tab from outside (the top bar's back control onto the first row, or round from the
    // last) would leave the focused control out of sight. A press of the pointer focuses what is
    // seen already and needs no scrolling.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now) && QGuiApplication::mouseButtons() == Qt::NoButton)
            ensureWidgetVisible(now);
    });
}

void ScrollArea::setContent(QWidget *content)
{
    setWidget(content);
    content->setAutoFillBackground(false);
}
