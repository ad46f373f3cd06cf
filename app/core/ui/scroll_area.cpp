#include "core/ui/scroll_area.h"

#include "core/theme/theme_scope.h"

#include <QScrollBar>

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    // The content's controls take the focus (and get scrolled into view); the area itself never does.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    followTheme(this, [this] { applyTheme(); });
}

void ScrollArea::setContent(QWidget *content)
{
    setWidget(content);
    content->setAutoFillBackground(false);
}

void ScrollArea::applyTheme()
{
    // The style sheet is scoped to the scroll bar alone, so nothing else changes style.
    QColor handle = currentTheme().palette.textSecondary;
    handle.setAlphaF(0.45);
    QColor hover = handle;
    hover.setAlphaF(0.7);
    const QString sheet = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; margin: 0 1px; }"
        "QScrollBar::handle:vertical:hover { background: %2; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                              .arg(handle.name(QColor::HexArgb), hover.name(QColor::HexArgb));
    verticalScrollBar()->setStyleSheet(sheet);
}
