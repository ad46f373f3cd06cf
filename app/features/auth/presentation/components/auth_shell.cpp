/*
 * Builds a scrolling page once, in the constructor, and afterwards changes only its texts and its
 * last item. The scroll area holds the page, the page a centred row, and the row the column;
 * setChild() swaps what stands below the subtitle while the rest of the column stays. fill()
 * serves screens that set their texts later, with content that newColumn() can start.
 */
#include "features/auth/presentation/components/auth_shell.h"

#include "core/theme/theme_scope.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/scroll_area.h"
#include "features/auth/presentation/components/brand_mark.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

AuthShell::AuthShell(const QString &title, const QString &subtitle, QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new ScrollArea(this);
    outer->addWidget(_scroll);

    // Padding, then the column centred both ways while it fits (the stretches take the rest).
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 40, 24, 40);
    pageLayout->setSpacing(0);
    pageLayout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    _column = new QWidget(page);
    _column->setMaximumWidth(kMaxContentWidth);
    _column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The 1000 to 1 stretch gives the column nearly all the width up to its maximum. With 1000
    // pixels to share it stops at 420 and each side takes 290.
    row->addWidget(_column, 1000);
    row->addStretch(1);
    pageLayout->addLayout(row);
    pageLayout->addStretch(1);

    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, 0);
    _columnLayout->setSpacing(0);
    _brand = new BrandMark(_column);
    _columnLayout->addWidget(_brand, 0, Qt::AlignLeft);
    _columnLayout->addSpacing(32);
    _title = new Label(title, LabelStyle{TextRole::displaySmall}, _column);
    _title->setWordWrap(true);
    _columnLayout->addWidget(_title);
    _columnLayout->addSpacing(8);
    _subtitle = new Label(subtitle, LabelStyle{TextRole::bodyLarge, [](const AppTheme &t) { return t.palette.textSecondary; }},
                          _column);
    _subtitle->setWordWrap(true);
    _columnLayout->addWidget(_subtitle);
    _columnLayout->addSpacing(32);

    _scroll->setContent(page);
    // Comes after the subtitle's spacing because setChild() appends to the end of the column.
    setChild(child);

    _messages = MessageBarHost::install(this);
    followTheme(this);
}

AuthShell *AuthShell::fill(QWidget *screen, QWidget *child)
{
    auto *shell = new AuthShell(QString(), QString(), child, screen);
    // `screen` must not have a layout yet, as Qt refuses a second one.
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);
    return shell;
}

QWidget *AuthShell::newColumn(QVBoxLayout *&column)
{
    // Without a parent the caller owns the widget until setChild() moves it into a column.
    auto *content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return content;
}

void AuthShell::setTitle(const QString &title)
{
    _title->setText(title);
}

void AuthShell::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
}

void AuthShell::setChild(QWidget *child)
{
    // Setting the present child again would otherwise schedule the widget just kept for deletion.
    if (_child == child)
        return;
    if (_child) {
        _columnLayout->removeWidget(_child);
        // Deleted only once control is back in the event loop, so a handler of the old content may
        // itself ask for the swap.
        _child->deleteLater();
    }
    _child = child;
    if (child) {
        child->setParent(_column);
        _columnLayout->addWidget(child);
        // setParent() hides a widget, so content swapped in while the shell is on screen would
        // stay invisible without this.
        child->show();
    }
}

void AuthShell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTheme().pageBackground);
}
