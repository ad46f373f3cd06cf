#include "features/profile/presentation/components/sessions_section.h"

#include "core/localization/localization_scope.h"
#include "core/network/api_exception.h"
#include "core/state/task_runner.h"
#include "core/theme/fixed_colors.h"
#include "core/theme/theme_scope.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/state_layer.h"
#include "core/ui/text_button.h"
#include "features/profile/application/sessions_controller.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <vector>

namespace {

// Fixed colours, the same in both themes: the light palette's danger and primary.
QColor revokeColor()
{
    return fixed_colors::danger();
}

QColor badgeColor()
{
    return AppPalette::light().primary;
}

constexpr int kPaddingX = 20;
constexpr int kPaddingY = 14;
constexpr int kIconSize = 24;
constexpr int kIconGap = 14;
constexpr int kButtonSize = 40;
constexpr int kButtonIconSize = 20;
constexpr int kBadgeGap = 8;
constexpr int kLineGap = 2;

QFont pixelFont(QFont font, double px, int logicalDpi)
{
    // A fractional pixel size goes through the point size, at the widget's logical dpi: 96 on
    // Linux and Windows, 72 on macOS.
    font.setPointSizeF(px * 72.0 / logicalDpi);
    return font;
}

QString sessionSummary(const SessionList::Row &row)
{
    return row.session.ipAddress + QStringLiteral(" • ") + row.lastSeen;
}

} // namespace

// ---- the painted list ----

void SessionList::updateMetrics()
{
    const AppTheme &theme = currentTheme();
    Metrics &m = _metrics;
    m.device = theme.text.bodyMedium.withWeight(600).font;
    m.badge = theme.text.labelSmall.withWeight(600).font;
    m.badge.setPixelSize(11);
    m.detail = pixelFont(theme.text.bodySmall.font, 12.5, logicalDpiY());
    m.detail.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    m.deviceHeight = QFontMetricsF(m.device).height();
    m.badgeHeight = QFontMetricsF(m.badge).height() + 4;
    m.detailHeight = QFontMetricsF(m.detail).height();
    const double column = qMax(m.deviceHeight, m.badgeHeight) + kLineGap + m.detailHeight;
    m.rowHeight = qCeil(qMax(column, double(kButtonSize)) + 2 * kPaddingY);
}

namespace {

// One revoke button, a child of its row.
class RevokeButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RevokeButtonAccessible(SessionList *list, int row) : _list(list), _row(row) {}

    bool isValid() const override { return _list && _row < _list->rows().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name)
            return _list->revokeText();
        if (t == QAccessible::Description)
            return _list->rows()[_row].session.device;
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = _list->revokeRect(_row);
        return QRect(_list->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.focused = isValid() && _list->hasFocus() && _list->focusedRow() == _row;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            _list->pressRevoke(_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QPointer<SessionList> _list;
    int _row;
};

// One row: a list item named after the device, described by "ip • last seen".
class SessionRowAccessible : public QAccessibleInterface {
public:
    SessionRowAccessible(SessionList *list, int row) : _list(list), _row(row) {}
    ~SessionRowAccessible() override
    {
        if (_button)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(_button));
    }

    bool isValid() const override { return _list && _row < _list->rows().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return _list ? QAccessible::queryAccessibleInterface(_list) : nullptr; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !revocable())
            return nullptr;
        if (!_button) {
            _button = new RevokeButtonAccessible(_list, _row);
            QAccessible::registerAccessibleInterface(_button);
        }
        return _button;
    }
    int childCount() const override { return revocable() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override { return child && child == _button ? 0 : -1; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *button = child(0);
        return button && button->rect().contains(x, y) ? button : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        const SessionList::Row &row = _list->rows()[_row];
        if (t == QAccessible::Name)
            return row.session.isCurrent ? row.session.device + QStringLiteral(", ") + _list->badgeText() : row.session.device;
        if (t == QAccessible::Description)
            return sessionSummary(row);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = _list->rowRect(_row);
        return QRect(_list->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override { return QAccessible::State(); }

private:
    bool revocable() const { return isValid() && !_list->rows()[_row].session.isCurrent; }

    QPointer<SessionList> _list;
    int _row;
    mutable RevokeButtonAccessible *_button = nullptr;
};

QAccessibleInterface *RevokeButtonAccessible::parent() const
{
    if (!_list)
        return nullptr;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(_list);
    return list ? list->child(_row) : nullptr;
}

// The list: its rows are its children, made on demand and dropped when the rows change.
class SessionListAccessible : public QAccessibleWidget {
public:
    explicit SessionListAccessible(SessionList *list) : QAccessibleWidget(list, QAccessible::List) {}
    ~SessionListAccessible() override { clear(); }

    int childCount() const override { return int(list()->rows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (_version != list()->rowsVersion()) {
            const_cast<SessionListAccessible *>(this)->clear();
            _version = list()->rowsVersion();
        }
        if (_children.empty())
            _children.resize(size_t(childCount()), nullptr);
        if (!_children[size_t(index)]) {
            _children[size_t(index)] = new SessionRowAccessible(list(), index);
            QAccessible::registerAccessibleInterface(_children[size_t(index)]);
        }
        return _children[size_t(index)];
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (_version != list()->rowsVersion())
            return -1;
        for (size_t i = 0; i < _children.size(); ++i)
            if (_children[i] == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int row = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int row = list()->focusedRow();
        if (!list()->hasFocus() || row < 0)
            return nullptr;
        QAccessibleInterface *rowInterface = child(row);
        return rowInterface ? rowInterface->child(0) : nullptr;
    }

    // The rows changed: the old children go.
    void clear()
    {
        for (SessionRowAccessible *c : _children)
            if (c)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(c));
        _children.clear();
    }

private:
    SessionList *list() const { return static_cast<SessionList *>(widget()); }
    mutable std::vector<SessionRowAccessible *> _children;
    mutable int _version = -1;
};

QAccessibleInterface *sessionListFactory(const QString &, QObject *object)
{
    if (auto *list = qobject_cast<SessionList *>(object))
        return new SessionListAccessible(list);
    return nullptr;
}

} // namespace

SessionList::SessionList(QWidget *parent) : QWidget(parent)
{
    static const bool registered = [] {
        QAccessible::installFactory(sessionListFactory);
        return true;
    }();
    Q_UNUSED(registered);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
        updateMetrics();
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
    _hotRow = -1;
    _pressedRow = -1;
    const bool any = revocableAfter(-1, 1) >= 0;
    // The focus mark stays on its row's place: the next revoke button from there, else the last.
    if (_focusRow >= 0 && (_focusRow >= _rows.size() || _rows[_focusRow].session.isCurrent)) {
        const int from = qMin(_focusRow, int(_rows.size()));
        _focusRow = revocableAfter(from - 1, 1);
        if (_focusRow < 0)
            _focusRow = revocableAfter(from, -1);
    }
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
    if (row < 0 || row >= _rows.size() || _rows[row].session.isCurrent)
        return QRect();
    const QRect r = rowRect(row);
    return QRect(r.right() + 1 - kPaddingX - kButtonSize, r.center().y() - kButtonSize / 2 + 1, kButtonSize, kButtonSize);
}

int SessionList::rowAt(const QPoint &pos) const
{
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= width())
        return -1;
    const int row = pos.y() / (rowHeight() + 1);
    return row < _rows.size() && rowRect(row).contains(pos) ? row : -1;
}

namespace {

struct RowLayout {
    QRectF icon;
    QRectF deviceBox;  // the device line's box, up to the badge or the right end
    QString device;    // as shown
    QRectF badge;      // empty without one
    QRectF detail;
};

} // namespace

static RowLayout layoutRow(const SessionList::Row &row, const QRect &r, const QRect &button, const QString &badgeText,
                           const QFont &deviceFont, const QFont &badgeFont, double deviceHeight, double badgeHeight,
                           double detailHeight)
{
    RowLayout l;
    l.icon = QRectF(r.left() + kPaddingX, r.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
    const double x = l.icon.right() + kIconGap;
    const double right = (button.isEmpty() ? r.right() + 1 - kPaddingX : button.left());
    const double lineHeight = qMax(deviceHeight, row.session.isCurrent ? badgeHeight : 0.0);
    const double column = lineHeight + kLineGap + detailHeight;
    const double top = r.center().y() + 0.5 - column / 2;
    double badgeWidth = 0;
    if (row.session.isCurrent)
        badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badgeText) + 16;
    const double nameRoom = qMax(0.0, right - x - (badgeWidth > 0 ? badgeWidth + kBadgeGap : 0.0));
    l.device = QFontMetricsF(deviceFont).elidedText(row.session.device, Qt::ElideRight, nameRoom);
    const double nameWidth = QFontMetricsF(deviceFont).horizontalAdvance(l.device);
    l.deviceBox = QRectF(x, top, nameRoom, lineHeight);
    if (badgeWidth > 0)
        l.badge = QRectF(x + nameWidth + kBadgeGap, top + (lineHeight - badgeHeight) / 2, badgeWidth, badgeHeight);
    l.detail = QRectF(x, top + lineHeight + kLineGap, qMax(0.0, right - x), detailHeight);
    return l;
}

QString SessionList::shownDeviceText(int row) const
{
    const Metrics &m = _metrics;
    return layoutRow(_rows[row], rowRect(row), revokeRect(row), _badgeText, m.device, m.badge, m.deviceHeight,
                     m.badgeHeight, m.detailHeight)
        .device;
}

QRect SessionList::badgeRect(int row) const
{
    const Metrics &m = _metrics;
    return layoutRow(_rows[row], rowRect(row), revokeRect(row), _badgeText, m.device, m.badge, m.deviceHeight,
                     m.badgeHeight, m.detailHeight)
        .badge.toAlignedRect();
}

int SessionList::heightForWidth(int) const
{
    if (_rows.isEmpty())
        return 0;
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
    const QColor red = revokeColor();
    for (int i = first; i <= last; ++i) {
        const Row &row = _rows[i];
        const QRect r(0, i * stride, width(), m.rowHeight);
        if (i > 0)
            p.fillRect(QRectF(ProfileTileDivider::kIndent, r.top() - 1, qMax(0, width() - 2 * ProfileTileDivider::kIndent), 1),
                       colors.border);
        const QRect button = revokeRect(i);
        const RowLayout l = layoutRow(row, r, button, _badgeText, m.device, m.badge, m.deviceHeight, m.badgeHeight,
                                      m.detailHeight);
        row.icon.paint(p, l.icon, kIconSize, colors.textSecondary);

        p.setFont(m.device);
        p.setPen(colors.textPrimary);
        p.drawText(l.deviceBox, Qt::AlignLeft | Qt::AlignVCenter, l.device);
        if (!l.badge.isEmpty()) {
            QColor fill = badgeColor();
            fill.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(l.badge, 6, 6);
            p.setFont(m.badge);
            p.setPen(badgeColor());
            p.drawText(l.badge, Qt::AlignCenter, _badgeText);
        }
        p.setFont(m.detail);
        p.setPen(colors.textSecondary);
        p.drawText(l.detail, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(m.detail).elidedText(sessionSummary(row), Qt::ElideRight, l.detail.width()));

        if (!button.isEmpty()) {
            QPainterPath round;
            round.addEllipse(QRectF(button));
            if (i == _hotRow)
                _pointer->paint(p, round, red);
            if (i == _focusRow && hasFocus()) {
                _keyboard->paint(p, round, red);
                _keyboard->paintFocusRing(p, QRectF(button), kButtonSize / 2.0, theme.iconButton.focusRing);
            }
            icons::close.paint(p, QRectF(button), kButtonIconSize, red);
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
    if (row >= 0 && row < _rows.size() && !_rows[row].session.isCurrent)
        Q_EMIT revokeRequested(row);
}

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
    if (!QAccessible::isActive() || !hasFocus() || _focusRow < 0)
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
    if (event->reason() == Qt::TabFocusReason)
        _focusRow = revocableAfter(-1, 1);
    else if (event->reason() == Qt::BacktabFocusReason)
        _focusRow = revocableAfter(int(_rows.size()), -1);
    else if (_focusRow < 0)
        _focusRow = revocableAfter(-1, 1);
    QWidget::focusInEvent(event);
    setFocusRow(_focusRow, keyboard);
}

void SessionList::focusOutEvent(QFocusEvent *event)
{
    _keyboard->setKeyboardFocus(false);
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
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && _focusRow >= 0) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            _keyboard->setKeyboardFocus(true);
            pressRevoke(_focusRow);
            return;
        case Qt::Key_Space:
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
            QToolTip::showText(help->globalPos(), _revokeText, this, revokeRect(row));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- the section ----

SessionsSection::SessionsSection(ProviderContainer &container, QWidget *parent, Clock clock)
    : ProfileSection(QString(), icons::devices, parent),
      _controller(container.readShared(sessionsControllerProvider)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    _refresh = new IconButton(icons::refresh, QString(), nullptr, [](const AppTheme &t) {
        IconButtonStyle st = t.iconButton;
        st.iconSize = 20;
        return st;
    });
    connect(_refresh, &IconButton::clicked, this, [this] {
        launchTask(_controller->refresh(), "Refreshing the sessions");
    });
    setAction(_refresh);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _progressBox = new QWidget(body);
    auto *progressRow = new QHBoxLayout(_progressBox);
    progressRow->setContentsMargins(0, 28, 0, 28);
    _progress = new CircularProgressIndicator(_progressBox);
    progressRow->addWidget(_progress, 0, Qt::AlignCenter);
    column->addWidget(_progressBox);

    _message = new Label(QString(), LabelStyle{}, body);
    _message->setWordWrap(true);
    _message->setContentsMargins(20, 20, 20, 20);
    _message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(_message);

    _list = new SessionList(body);
    connect(_list, &SessionList::revokeRequested, this, [this](int row) {
        if (row >= 0 && row < _list->rows().size())
            _revoke(_list->rows()[row].session);
    });
    column->addWidget(_list);

    _othersBox = new QWidget(body);
    auto *othersColumn = new QVBoxLayout(_othersBox);
    othersColumn->setContentsMargins(0, 0, 0, 0);
    othersColumn->setSpacing(0);
    othersColumn->addWidget(new ProfileTileDivider(_othersBox));
    auto *othersRow = new QHBoxLayout;
    othersRow->setContentsMargins(20, 12, 20, 16);
    _revokeOthersButton = new TextButton(QString(), _othersBox, [](const AppTheme &t) {
        ButtonStyle st = t.textButton;
        st.foreground = st.stateLayer = revokeColor();
        return st;
    });
    _revokeOthersButton->setLeadingIcon(icons::logout);
    othersRow->addWidget(_revokeOthersButton, 0, Qt::AlignLeft);
    othersRow->addStretch(1);
    othersColumn->addLayout(othersRow);
    connect(_revokeOthersButton, &TextButton::clicked, this, [this] { _revokeOthers(); });
    column->addWidget(_othersBox);

    addChild(body);

    _message->setLabelStyle(LabelStyle{TextRole::bodyMedium, [this](const AppTheme &t) {
                                           return _messageIsError ? revokeColor() : t.palette.textSecondary;
                                       }});

    connect(_controller.get(), &SessionsController::changed, this, &SessionsSection::rebuild);
    followLocalizations(this, [this] { rebuild(); });
}

SessionsSection::~SessionsSection() = default;

bool SessionsSection::showsProgress() const
{
    return !_progressBox->isHidden();
}

Icon SessionsSection::_iconFor(const QString &platform)
{
    if (platform == QLatin1String("android") || platform == QLatin1String("ios"))
        return icons::smartphone;
    if (platform == QLatin1String("web"))
        return icons::publicGlobe;
    if (platform == QLatin1String("windows") || platform == QLatin1String("macos") || platform == QLatin1String("linux"))
        return icons::desktopWindows;
    return icons::devicesOther;
}

QString SessionsSection::_lastSeenLabel(const std::optional<QDateTime> &lastSeen, const AppLocalizations &l10n,
                                        const QDateTime &now)
{
    if (!lastSeen)
        return l10n.t(QStringLiteral("common.unknown"));
    // Whole units by truncation toward zero, so anything in the future reads "now".
    const qint64 elapsedUs = lastSeen->msecsTo(now) * 1000;
    const qint64 minutes = elapsedUs / 60'000'000;
    if (minutes < 1)
        return l10n.t(QStringLiteral("sessions.now"));
    if (minutes < 60)
        return l10n.format(QStringLiteral("sessions.minutesAgo"), {{QStringLiteral("count"), minutes}});
    const qint64 hours = elapsedUs / 3'600'000'000;
    if (hours < 24)
        return l10n.format(QStringLiteral("sessions.hoursAgo"), {{QStringLiteral("count"), hours}});
    const qint64 days = elapsedUs / 86'400'000'000;
    if (days < 30)
        return l10n.format(QStringLiteral("sessions.daysAgo"), {{QStringLiteral("count"), days}});
    // The same form in every language.
    return lastSeen->toLocalTime().date().toString(QStringLiteral("yyyy. MM. dd."));
}

void SessionsSection::rebuild()
{
    const AppLocalizations &l10n = currentLocalizations();
    setTitle(l10n.t(QStringLiteral("sessions.title")));
    _list->setAccessibleName(title());
    _refresh->setTooltip(l10n.t(QStringLiteral("sessions.refresh")));
    _revokeOthersButton->setText(l10n.t(QStringLiteral("sessions.revokeOthers")));
    _revokeOthersButton->setAccessibleName(_revokeOthersButton->text());
    _list->setTexts(l10n.t(QStringLiteral("sessions.revoke")), l10n.t(QStringLiteral("sessions.currentDevice")));

    const SessionsController::State &state = _controller->state();
    const bool firstLoad = state.isInitialLoading();
    _progressBox->setVisible(firstLoad);

    // A refresh keeps what was shown; the outcome replaces it.
    QString message;
    bool messageIsError = false;
    QList<SessionList::Row> rows;
    bool others = false;
    if (state.hasError()) {
        try {
            std::rethrow_exception(state.error());
        } catch (const ApiException &e) {
            message = e.message;
        } catch (...) {
            message = l10n.t(QStringLiteral("sessions.loadError"));
        }
        messageIsError = true;
    } else if (const auto *sessions = state.valueOrNull()) {
        if (sessions->isEmpty()) {
            message = l10n.t(QStringLiteral("sessions.empty"));
        }
        const QDateTime now = _clock();
        for (const ActiveSession &session : *sessions) {
            rows.append({session, _iconFor(session.platform), _lastSeenLabel(session.lastSeen, l10n, now)});
            others = others || !session.isCurrent;
        }
    }
    _message->setText(message);
    _messageIsError = messageIsError;
    _message->setLabelStyle(_message->labelStyle());
    _message->setVisible(!message.isEmpty() && !firstLoad);
    _list->setRows(rows);
    _list->setVisible(!rows.isEmpty() && !firstLoad);
    _othersBox->setVisible(others && !firstLoad);
}

void SessionsSection::_revoke(const ActiveSession &session)
{
    QPointer<SessionsSection> self(this);
    auto controller = _controller;
    const QString id = session.id;
    launchTask(
        [](QPointer<SessionsSection> self, std::shared_ptr<SessionsController> controller, QString id) -> QCoro::Task<> {
            std::optional<QString> failure;
            try {
                co_await controller->revoke(id);
            } catch (const ApiException &e) {
                failure = e.message;
            }
            if (!self)
                co_return;
            MessageBarHost::of(self)->enqueue(failure ? *failure : l10n::t("sessions.revokeSuccess"));
        }(self, controller, id),
        "Revoking a session");
}

void SessionsSection::_revokeOthers()
{
    QPointer<SessionsSection> self(this);
    auto controller = _controller;
    const AppLocalizations &l10n = currentLocalizations();
    QString title = l10n.t(QStringLiteral("sessions.revokeOthersTitle"));
    QString body = l10n.t(QStringLiteral("sessions.revokeOthersBody"));
    QString cancel = l10n.t(QStringLiteral("common.cancel"));
    QString confirm = l10n.t(QStringLiteral("sessions.revoke"));
    launchTask(
        [](QPointer<SessionsSection> self, std::shared_ptr<SessionsController> controller, QString title, QString body,
           QString cancel, QString confirm) -> QCoro::Task<> {
            const std::optional<bool> answer = co_await Dialog::confirm(self, title, body, cancel, confirm);
            if (answer != true || !self)
                co_return;
            std::optional<QString> failure;
            try {
                co_await controller->revokeOthers();
            } catch (const ApiException &e) {
                failure = e.message;
            }
            if (!self)
                co_return;
            MessageBarHost::of(self)->enqueue(failure ? *failure : l10n::t("sessions.revokeOthersSuccess"));
        }(self, controller, title, body, cancel, confirm),
        "Revoking the other sessions");
}
