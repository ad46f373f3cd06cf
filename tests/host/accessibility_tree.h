#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// What a screen reader sees of another process: its AT-SPI tree on the accessibility bus of the
// current D-Bus session. Start the bus (startBus()) before the observed program starts: Qt only
// attaches to a bus that is already there.
class AccessibilityTree {
public:
    struct Node {
        QString path;
        QString role;  // "push button", "text", "label" ...
        QString name;
        bool focused = false;
        bool showing = false;
    };

    // Starts the session's accessibility bus and connects to it; false with error() set otherwise.
    bool startBus();
    QString error() const { return _error; }

    // The bus name under which process `pid` serves its tree, or nothing (yet).
    std::optional<QString> applicationOf(qint64 pid);
    // The whole tree of `application`, depth first.
    QList<Node> nodes(const QString &application);
    // The first showing node of that role and name.
    std::optional<Node> find(const QString &application, const QString &role, const QString &name);
    // The nodes that have the keyboard focus: the focus widget, and the widgets it is the focus
    // proxy of (a text field's frame and its line edit both say focused).
    QList<Node> focused(const QString &application);
    // Where the node is on the screen.
    std::optional<QRect> extents(const QString &application, const QString &path);

private:
    void walk(const QString &application, const QString &path, int depth, QList<Node> &out);

    std::optional<QDBusConnection> _bus;
    QString _error;
};
