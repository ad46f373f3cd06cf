#pragma once

#include <QAccessibleWidget>

#include <vector>

class SessionList;

// The painted session list as assistive technology sees it: a list whose children are its rows
// (list items named after the device, described by "ip • last seen"), and each row of another
// device holds its revoke button (a push button named by the revoke text, described by the
// device it signs out). The children are made on demand and dropped when the rows change.
class SessionListAccessible : public QAccessibleWidget {
public:
    explicit SessionListAccessible(SessionList *list);
    ~SessionListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    // The revoke button with the focus mark, while the list has the focus.
    QAccessibleInterface *focusChild() const override;

    // Makes every SessionList answer with this interface (once per process).
    static void install();

private:
    SessionList *list() const;
    // The rows changed: the old children go.
    void clear();

    mutable std::vector<QAccessibleInterface *> _children;  // the rows
    mutable int _version = -1;
};
