/*
 * Presents the painted rows to assistive technology as a tree built on demand: the list's
 * interface makes a row's interface when asked for it, and the row makes its button's. Rows and
 * buttons have no QObject, so they hold a guarded pointer to the list and a row index, and read
 * texts, states and rectangles from the list at each call. Ownership runs downwards: the list's
 * interface deletes its rows, and a row deletes its button. The list's rows version decides when
 * the cached rows are stale, which child() checks before it hands one out.
 */
#include "features/profile/presentation/components/session_list_accessible.h"

#include "core/ui/accessible_factory.h"
#include "features/profile/presentation/components/session_labels.h"
#include "features/profile/presentation/components/session_list.h"

#include <QPointer>

namespace {

// One revoke button, a child of its row.
class RevokeButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RevokeButtonAccessible(SessionList *list, int row) : _list(list), _row(row) {}

    // False once the list is destroyed or has become too short: index 2 is invalid in a list of
    // two rows. The methods below test it before they touch the row.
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
        // The buttons share one name, so the device is what tells them apart.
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
        // Clients work in screen coordinates. Only the corner is mapped, as the size stays the
        // same.
        return QRect(_list->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        // The widget holds the keyboard focus for all its buttons, so both are needed: focus on
        // the widget and the mark on this row.
        s.focused = isValid() && _list->hasFocus() && _list->focusedRow() == _row;
        s.disabled = isValid() && _list->isRevoking(_row);
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the actions through this cast; without it a client sees a button it can't
        // press. The static_cast matters because the action interface is the second base, whose
        // address differs from that of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Takes the list's own path for a press, so a button whose request runs ignores this one
        // too.
        if (name == pressAction() && isValid())
            _list->pressRevoke(_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<SessionList> _list;
    int _row;
};

// One row: a list item named after the device, described by "ip • last seen".
class SessionRowAccessible : public QAccessibleInterface {
public:
    SessionRowAccessible(SessionList *list, int row) : _list(list), _row(row) {}
    ~SessionRowAccessible() override
    {
        // Deletes through the id, which also removes the button from Qt's registry; a plain delete
        // would leave a dangling entry there.
        if (_button)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(_button));
    }

    bool isValid() const override { return _list && _row < _list->rows().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return _list ? QAccessible::queryAccessibleInterface(_list) : nullptr; }
    QAccessibleInterface *child(int index) const override
    {
        // The button is the only child a row can have, and the current session's row has none.
        if (index != 0 || !revocable())
            return nullptr;
        // Made once and kept, so repeated calls give the same object and indexOfChild() can
        // compare pointers.
        if (!_button) {
            _button = new RevokeButtonAccessible(_list, _row);
            QAccessible::registerAccessibleInterface(_button);
        }
        return _button;
    }
    int childCount() const override { return revocable() ? 1 : 0; }
    // The null test comes first: until the button is made _button is null too, and a null child
    // would count as found.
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
        // The badge is only painted, so its text joins the name: "Laptop" with the badge "This
        // device" reads "Laptop, This device".
        if (t == QAccessible::Name)
            return row.session.isCurrent ? row.session.device + QStringLiteral(", ") + _list->badgeText() : row.session.device;
        if (t == QAccessible::Description)
            return session_labels::detailLine(row.session.ipAddress, row.lastSeen);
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
    // The validity test guards the index into the rows, so it has to stay on the left.
    bool revocable() const { return isValid() && !_list->rows()[_row].session.isCurrent; }

    QPointer<SessionList> _list;
    int _row;
    // Owned, null until first asked for; mutable because the const child() fills it.
    mutable RevokeButtonAccessible *_button = nullptr;
};

QAccessibleInterface *RevokeButtonAccessible::parent() const
{
    if (!_list)
        return nullptr;
    // The button keeps no pointer to its row but asks the list's interface for it by index.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(_list);
    return list ? list->child(_row) : nullptr;
}

} // namespace

SessionListAccessible::SessionListAccessible(SessionList *list) : QAccessibleWidget(list, QAccessible::List) {}

SessionListAccessible::~SessionListAccessible()
{
    // The vector holds raw pointers, so the rows have to be deleted explicitly.
    clear();
}

SessionList *SessionListAccessible::list() const
{
    return static_cast<SessionList *>(widget());
}

int SessionListAccessible::childCount() const
{
    return int(list()->rows().size());
}

QAccessibleInterface *SessionListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The one place that notices new rows. The cached version starts at -1 and the list's at 0, so
    // the first call comes through here as well, with nothing to delete.
    if (_version != list()->rowsVersion()) {
        const_cast<SessionListAccessible *>(this)->clear();
        _version = list()->rowsVersion();
    }
    // One empty slot per row: in a list of a thousand, asking for one row makes one interface.
    if (_children.empty())
        _children.resize(size_t(childCount()), nullptr);
    if (!_children[size_t(index)]) {
        _children[size_t(index)] = new SessionRowAccessible(list(), index);
        QAccessible::registerAccessibleInterface(_children[size_t(index)]);
    }
    return _children[size_t(index)];
}

int SessionListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // The cached pointers belong to the former rows until child() renews them, so none has an
    // index now.
    if (_version != list()->rowsVersion())
        return -1;
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i] == child)
            return int(i);
    return -1;
}

QAccessibleInterface *SessionListAccessible::childAt(int x, int y) const
{
    const int row = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)));
    return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface *SessionListAccessible::focusChild() const
{
    const int row = list()->focusedRow();
    // The same two conditions as the button's focused state, so both answers agree.
    if (!list()->hasFocus() || row < 0)
        return nullptr;
    QAccessibleInterface *rowInterface = child(row);
    return rowInterface ? rowInterface->child(0) : nullptr;
}

void SessionListAccessible::clear()
{
    // Slots never asked for are null. Deleting a row also deletes its button, through the row's
    // destructor.
    for (QAccessibleInterface *c : _children)
        if (c)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(c));
    _children.clear();
}

namespace {

QAccessibleInterface *sessionListFactory(const QString &, QObject *object)
{
    // The factory can be asked about objects of other classes; null says it has no interface for
    // them.
    if (auto *list = qobject_cast<SessionList *>(object))
        return new SessionListAccessible(list);
    return nullptr;
}

} // namespace

void SessionListAccessible::install()
{
    installAccessibleFactory(sessionListFactory);
}
