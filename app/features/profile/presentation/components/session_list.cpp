/*
 * Paints a list of signed-in devices in one widget, without a child widget per row, and lets the
 * user ask for a session to be revoked. Row positions are computed from one common row height, and
 * painting, hit-testing, tooltips and keyboard focus share the same rectangles. Mouse, Enter and
 * Space end in one function that emits the request; nothing is removed here, as the rows change
 * only through setRows(). Pointer and keyboard each have their own state layer and row index, with
 * -1 for none, and setting rows brings both back in line with the new list.
 */
#include "features/profile/presentation/components/session_list.h"

#include "core/theme/fixed_colors.h"
#include "core/theme/theme_scope.h"
#include "core/ui/key_events.h"
#include "core/ui/state_layer.h"
#include "features/profile/presentation/components/profile_section.h"
#include "features/profile/presentation/components/session_labels.h"
#include "features/profile/presentation/components/session_list_accessible.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>

using namespace session_row;

SessionList::SessionList(QWidget *parent) : QWidget(parent)
{
    SessionListAccessible::install();
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The layer's repaint callback reads _hotRow when it runs, so _hotRow has to be set before the
    // layer's state is changed; _focusRow has the same role for the keyboard layer.
    _pointer = new StateLayer(this, [this] {
        if (_hotRow >= 0)
            update(revokeRect(_hotRow));
    });
    _keyboard = new StateLayer(this, [this] {
        if (_focusRow >= 0)
            update(revokeRect(_focusRow));
    });
    followTheme(this, [this] {
        const int before = _metrics.rowHeight;
        _metrics = Metrics::of(currentTheme(), logicalDpiY());
        if (_metrics.rowHeight != before)
            updateGeometry();
    });
}

SessionList::~SessionList() = default;

void SessionList::setRows(QList<Row> rows)
{
    _rows = std::move(rows);
    ++_rowsVersion;
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    _pointer->reset();
    // Row numbers from before mean nothing now. Clearing _pressedRow keeps a release that is still
    // to come from revoking whichever session has moved into that place.
    _hotRow = -1;
    _pressedRow = -1;
    const bool any = revocableAfter(-1, 1) >= 0;
    // The focus mark stays on its row's place: the next revoke button from there, else the last.
    if (_focusRow >= 0 && (_focusRow >= _rows.size() || _rows[_focusRow].session.isCurrent)) {
        // With the mark on row 2 and only two new rows, `from` is 2: the search forward from there
        // finds nothing, and the one backward starts at row 1.
        const int from = qMin(_focusRow, int(_rows.size()));
        _focusRow = revocableAfter(from - 1, 1);
        if (_focusRow < 0)
            _focusRow = revocableAfter(from, -1);
    }
    // A policy of Qt::NoFocus does not take away focus the list already has, so it is handed on
    // first. _focusRow is -1 here, so the call goes straight to the next widget.
    if (!any && hasFocus())
        focusNextPrevChild(true);
    setFocusPolicy(any ? Qt::StrongFocus : Qt::NoFocus);
    updateGeometry();
    update();
}

void SessionList::setTexts(const QString &revoke, const QString &currentDevice)
{
    _revokeText = revoke;
    _badgeText = currentDevice;
    update();
}

int SessionList::rowHeight() const
{
    return _metrics.rowHeight;
}

QRect SessionList::rowRect(int row) const
{
    const int h = rowHeight();
    // Each row after the first is preceded by a divider line.
    return QRect(0, row * (h + 1), width(), h);
}

QRect SessionList::revokeRect(int row) const
{
    // An empty rectangle stands for no button; contains() on it is false, so the hit tests need no
    // check of their own for the current device.
    if (row < 0 || row >= _rows.size() || _rows[row].session.isCurrent)
        return QRect();
    const QRect r = rowRect(row);
    // QRect::right() is the last column inside, hence the + 1. In the vertical, center() rounds
    // down: with a row of 64 and a button of 40 the top comes to 31 - 20 + 1 = 12, leaving 12
    // above and below.
    return QRect(r.right() + 1 - kPaddingX - kButtonSize, r.center().y() - kButtonSize / 2 + 1, kButtonSize, kButtonSize);
}

int SessionList::rowAt(const QPoint &pos) const
{
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= width())
        return -1;
    // Divides by the row plus its line; with a height of 64, y = 64 gives row 0 but lies on the
    // line, so the contains() test turns it into -1.
    const int row = pos.y() / (rowHeight() + 1);
    return row < _rows.size() && rowRect(row).contains(pos) ? row : -1;
}

// Uses the same layoutRow() inputs as paintEvent(), so the device text and badge reported are
// those painted. `row` has to be a valid index.
Layout SessionList::layoutOf(int row) const
{
    return layoutRow(_rows[row].session, rowRect(row), revokeRect(row), _badgeText, _metrics);
}

QString SessionList::shownDeviceText(int row) const
{
    return layoutOf(row).device;
}

QRect SessionList::badgeRect(int row) const
{
    return layoutOf(row).badge.toAlignedRect();
}

int SessionList::heightForWidth(int) const
{
    if (_rows.isEmpty())
        return 0;
    // Each row but the first brings a line with it: three rows of 64 make 3 * 65 - 1 = 194.
    return int(_rows.size()) * (rowHeight() + 1) - 1;
}

QSize SessionList::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QSize SessionList::minimumSizeHint() const
{
    return QSize(kPaddingX * 2 + kIconSize + kIconGap + kButtonSize, heightForWidth(0));
}

void SessionList::paintEvent(QPaintEvent *event)
{
    if (_rows.isEmpty())
        return;
    const AppTheme &theme = currentTheme();
    const AppPalette &colors = theme.palette;
    const Metrics &m = _metrics;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Only the rows in the exposed area: a long list costs what the window shows.
    const QRect exposed = event->rect();
    const int stride = m.rowHeight + 1;
    const int first = qMax(0, exposed.top() / stride);
    const int last = qMin(int(_rows.size()) - 1, exposed.bottom() / stride);
    const QColor red = fixed_colors::danger();
    for (int i = first; i <= last; ++i) {
        const Row &row = _rows[i];
        const QRect r(0, i * stride, width(), m.rowHeight);
        if (i > 0)
            p.fillRect(QRectF(ProfileTileDivider::kIndent, r.top() - 1, qMax(0, width() - 2 * ProfileTileDivider::kIndent), 1),
                       colors.border);
        const QRect button = revokeRect(i);
        const Layout l = layoutRow(row.session, r, button, _badgeText, m);
        row.icon.paint(p, l.icon, kIconSize, colors.textSecondary);

        p.setFont(m.device);
        p.setPen(colors.textPrimary);
        p.drawText(l.deviceBox, Qt::AlignLeft | Qt::AlignVCenter, l.device);
        if (!l.badge.isEmpty()) {
            QColor fill = fixed_colors::primary();
            fill.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(l.badge, 6, 6);
            p.setFont(m.badge);
            p.setPen(fixed_colors::primary());
            p.drawText(l.badge, Qt::AlignCenter, _badgeText);
        }
        p.setFont(m.detail);
        p.setPen(colors.textSecondary);
        p.drawText(l.detail, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(m.detail).elidedText(session_labels::detailLine(row.session.ipAddress, row.lastSeen),
                                                      Qt::ElideRight, l.detail.width()));

        if (!button.isEmpty()) {
            QPainterPath round;
            round.addEllipse(QRectF(button));
            const bool busy = isRevoking(i);
            if (i == _hotRow && !busy)
                _pointer->paint(p, round, red);
            if (i == _focusRow && hasFocus()) {
                if (!busy)
                    _keyboard->paint(p, round, red);
                _keyboard->paintFocusRing(p, QRectF(button), kButtonSize / 2.0, theme.iconButton.focusRing);
            }
            icons::close.paint(p, QRectF(button), kButtonIconSize, busy ? theme.iconButton.disabledColor : red);
        }
    }
}

void SessionList::setHotRow(int row)
{
    if (row == _hotRow)
        return;
    if (_hotRow >= 0)
        update(revokeRect(_hotRow));
    _pointer->reset();
    _hotRow = row;
    if (row >= 0) {
        _pointer->setHovered(true);
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void SessionList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    setHotRow(row >= 0 && revokeRect(row).contains(pos) ? row : -1);
    event->ignore();  // a drag over the list may be a pull
}

void SessionList::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    if (event->button() == Qt::LeftButton && row >= 0 && revokeRect(row).contains(pos)) {
        // Only remembers the row; the request waits for the release. Moving off the button does
        // not clear _pressedRow, so sliding away and back still counts.
        _pressedRow = row;
        _hotRow = row;
        _pointer->setPressed(true);
        event->accept();
        return;
    }
    event->ignore();
}

void SessionList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _pressedRow >= 0) {
        const int row = _pressedRow;
        // Cleared before pressRevoke(), because a slot connected to the signal may call setRows()
        // or otherwise re-enter the list.
        _pressedRow = -1;
        _pointer->setPressed(false);
        event->accept();
        if (row < _rows.size() && revokeRect(row).contains(event->position().toPoint()))
            pressRevoke(row);
        return;
    }
    event->ignore();
}

void SessionList::leaveEvent(QEvent *event)
{
    setHotRow(-1);
    QWidget::leaveEvent(event);
}

void SessionList::pressRevoke(int row)
{
    if (row >= 0 && row < _rows.size() && !_rows[row].session.isCurrent && !isRevoking(row))
        Q_EMIT revokeRequested(row);
}

void SessionList::setRevoking(const QString &id, bool revoking)
{
    // Returns when nothing changes. For switching off, remove() in the condition already does the
    // work. The set holds session ids, not row numbers, so the busy mark survives setRows().
    if (revoking ? _revoking.contains(id) : !_revoking.remove(id))
        return;
    if (revoking)
        _revoking.insert(id);
    for (int i = 0; i < _rows.size(); ++i)
        if (_rows[i].session.id == id)
            update(revokeRect(i));
}

bool SessionList::isRevoking(int row) const
{
    return row >= 0 && row < _rows.size() && _revoking.contains(_rows[row].session.id);
}

// Searches from the neighbour of `row`, not from `row` itself; -1 with step 1 covers the list from
// the top, size() with step -1 from the bottom. `step` has to be 1 or -1.
int SessionList::revocableAfter(int row, int step) const
{
    for (int i = row + step; i >= 0 && i < _rows.size(); i += step)
        if (!_rows[i].session.isCurrent)
            return i;
    return -1;
}

void SessionList::setFocusRow(int row, bool fromKeyboard)
{
    if (_focusRow >= 0)
        update(revokeRect(_focusRow));
    _focusRow = row;
    _keyboard->setKeyboardFocus(fromKeyboard);
    if (row >= 0) {
        update(revokeRect(row));
        ensureRowVisible(row);
    }
    notifyFocus();
}

void SessionList::ensureRowVisible(int row)
{
    // Goes to the nearest scroll area around the list. The margins are added on both sides of the
    // button's centre, so a full row height above and below it covers the whole row.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget()) {
            const QRect r = revokeRect(row);
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), r.width(), rowHeight());
            return;
        }
    }
}

void SessionList::notifyFocus()
{
    // No check of QAccessible::isActive(): updateAccessibility() decides whom to tell, and the
    // bridges Qt loads hear every event.
    if (!hasFocus() || _focusRow < 0)
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *row = list ? list->child(_focusRow) : nullptr;
    if (QAccessibleInterface *button = row ? row->child(0) : nullptr) {
        QAccessibleEvent event(button, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void SessionList::focusInEvent(QFocusEvent *event)
{
    const bool keyboard = StateLayer::isKeyboardReason(event->reason());
    // Tab enters at the first revoke button and Backtab at the last; other reasons, such as the
    // window becoming active again, keep the row that was marked.
    if (event->reason() == Qt::TabFocusReason)
        _focusRow = revocableAfter(-1, 1);
    else if (event->reason() == Qt::BacktabFocusReason)
        _focusRow = revocableAfter(int(_rows.size()), -1);
    else if (_focusRow < 0)
        _focusRow = revocableAfter(-1, 1);
    QWidget::focusInEvent(event);
    setFocusRow(_focusRow, keyboard);
    // Qt announces the list itself as focused after this handler returns; the button said after
    // it is the one a screen reader keeps.
    QMetaObject::invokeMethod(this, &SessionList::notifyFocus, Qt::QueuedConnection);
}

void SessionList::focusOutEvent(QFocusEvent *event)
{
    _keyboard->setKeyboardFocus(false);
    // A Space release that follows after the focus has come back must not revoke anything.
    _spaceDown = false;
    if (_focusRow >= 0)
        update(revokeRect(_focusRow));
    QWidget::focusOutEvent(event);
}

bool SessionList::focusNextPrevChild(bool next)
{
    // Tab walks the revoke buttons first; past the last one it leaves the list.
    if (hasFocus()) {
        const int target = revocableAfter(_focusRow, next ? 1 : -1);
        if (target >= 0) {
            setFocusRow(target, true);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void SessionList::keyPressEvent(QKeyEvent *event)
{
    if (isPlainKey(event) && _focusRow >= 0) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            _keyboard->setKeyboardFocus(true);
            pressRevoke(_focusRow);
            return;
        case Qt::Key_Space:
            // Space acts on release, so auto-repeat is swallowed without starting another press;
            // Enter acts on the press, and pressRevoke() drops it while the session is being
            // revoked.
            if (!event->isAutoRepeat()) {
                _spaceDown = true;
                _keyboard->setPressed(true);
            }
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int target = revocableAfter(_focusRow, event->key() == Qt::Key_Down ? 1 : -1);
            if (target >= 0)
                setFocusRow(target, true);
            // Accepted at the ends as well, so the key does not go on to a parent and scroll it.
            event->accept();
            return;
        }
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void SessionList::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && _spaceDown) {
        _spaceDown = false;
        _keyboard->setPressed(false);
        event->accept();
        pressRevoke(_focusRow);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool SessionList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && revokeRect(row).contains(help->pos())) {
            // The help position is in the list's coordinates, and passing the button's rectangle
            // makes the tooltip go away once the pointer leaves it.
            QToolTip::showText(help->globalPos(), _revokeText, this, revokeRect(row));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}
