/*
 * Reads another process's accessibility tree over D-Bus, as an assistive tool would. startBus must
 * succeed first: it asks the session bus for the address of the separate accessibility bus and
 * keeps that connection in _bus, without which the lookups come back empty. applicationOf turns a
 * process id into a bus name, which the other methods take as their application. find and focused
 * filter the flat list that nodes builds by walking down from the root, and a node's path can then
 * be given to extents.
 */
#include "accessibility_tree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// The limit is per call, not per walk: walk makes four blocking calls for a node that answers, so
// a large or slow tree can take much longer in total.
constexpr int callTimeoutMs = 5000;
// These are bit positions in the state set, not masks.
constexpr uint stateFocused = 12;  // AtspiStateType
constexpr uint stateShowing = 25;

QDBusMessage call(QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}
} // namespace

bool AccessibilityTree::startBus()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        _error = QStringLiteral("no D-Bus session");
        return false;
    }
    // Activates at-spi-bus-launcher through the session bus.
    const QDBusMessage reply = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        _error = QStringLiteral("no accessibility bus (is at-spi2-core installed?): ") + reply.errorMessage();
        return false;
    }
    const QString address = reply.arguments().constFirst().toString();
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("merovane-a11y-observer"));
    if (!bus.isConnected()) {
        _error = QStringLiteral("cannot connect to the accessibility bus at ") + address;
        return false;
    }
    // Set only once the connection is up, so after a failed first start the other methods still
    // see no bus and return empty results.
    _bus = bus;
    return true;
}

std::optional<QString> AccessibilityTree::applicationOf(qint64 pid)
{
    if (!_bus)
        return std::nullopt;
    const QDBusMessage names = call(*_bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    if (names.arguments().isEmpty())
        return std::nullopt;
    for (const QString &name : names.arguments().constFirst().toStringList()) {
        // Unique names such as ":1.42" start with a colon, and every connection has one.
        // Well-known names are only aliases for these, so skipping them loses no process.
        if (!name.startsWith(QLatin1Char(':')))
            continue;
        const QDBusMessage owner = call(*_bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                        QStringLiteral("org.freedesktop.DBus"),
                                        QStringLiteral("GetConnectionUnixProcessID"), {name});
        if (!owner.arguments().isEmpty() && owner.arguments().constFirst().toLongLong() == pid)
            return name;
    }
    return std::nullopt;
}

QList<AccessibilityTree::Node> AccessibilityTree::nodes(const QString &application)
{
    QList<Node> out;
    if (_bus)
        walk(application, rootPath, 0, out);
    return out;
}

void AccessibilityTree::walk(const QString &application, const QString &path, int depth, QList<Node> &out)
{
    // The root is at depth 0, so nodes down to depth 64 are listed. The limit also ends the
    // recursion if an application reports a node as its own descendant.
    if (depth > 64)
        return;
    Node node;
    node.path = path;
    const QDBusMessage name = call(*_bus, application, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")});
    // Properties.Get wraps its result in a D-Bus variant, hence the extra unwrapping that the
    // role, a plain string, does not need.
    if (!name.arguments().isEmpty())
        node.name = name.arguments().constFirst().value<QDBusVariant>().variant().toString();
    const QDBusMessage role = call(*_bus, application, path, accessibleInterface, QStringLiteral("GetRoleName"));
    if (!role.arguments().isEmpty())
        node.role = role.arguments().constFirst().toString();
    const QDBusMessage state = call(*_bus, application, path, accessibleInterface, QStringLiteral("GetState"));
    if (!state.arguments().isEmpty()) {
        const QList<uint> words = qdbus_cast<QList<uint>>(state.arguments().constFirst());
        // The states arrive as 32-bit words, lowest bits first. Bit 25 is word 25 / 32 = 0,
        // shifted by 25; a first word of 0x02001000 has both focused and showing set. The size
        // test makes a state beyond the words sent read as unset.
        const auto has = [&words](uint bit) { return words.size() > int(bit / 32) && (words[bit / 32] >> (bit % 32)) & 1u; };
        node.focused = has(stateFocused);
        node.showing = has(stateShowing);
    }
    // Appended before the children are visited, so a parent precedes its descendants in the list,
    // and a node whose children cannot be read is still kept.
    out.append(node);

    const QDBusMessage children = call(*_bus, application, path, accessibleInterface, QStringLiteral("GetChildren"));
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty())
        return;
    QList<QString> childPaths;
    // The const matters: QDBusArgument's const overloads read a message, while the non-const ones
    // write one.
    const QDBusArgument array = children.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath childPath;
        array.beginStructure();
        // Each element is a bus name and an object path. The name must be extracted even though
        // only the path is kept, because reading is sequential.
        array >> service >> childPath;
        array.endStructure();
        childPaths.append(childPath.path());
    }
    array.endArray();
    for (const QString &child : childPaths)
        walk(application, child, depth + 1, out);
}

std::optional<AccessibilityTree::Node> AccessibilityTree::find(const QString &application, const QString &role,
                                                               const QString &name)
{
    // Each call walks the tree afresh, so the result reflects the current screen, at the cost of a
    // full walk. With several matches the first in parent-before-child order wins.
    for (const Node &node : nodes(application)) {
        if (node.showing && node.role == role && node.name == name)
            return node;
    }
    return std::nullopt;
}

QList<AccessibilityTree::Node> AccessibilityTree::focused(const QString &application)
{
    QList<Node> out;
    // Hidden nodes are not filtered out here, unlike in find, and more than one node may be
    // returned.
    for (const Node &node : nodes(application)) {
        if (node.focused)
            out.append(node);
    }
    return out;
}

std::optional<QRect> AccessibilityTree::extents(const QString &application, const QString &path)
{
    if (!_bus)
        return std::nullopt;
    // The argument is an explicit uint because D-Bus signatures are typed: a plain 0 would be sent
    // as a signed integer.
    const QDBusMessage reply = call(*_bus, application, path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
    box.beginStructure();
    // The fields must be read in the order they were sent, which is also the order QRect takes
    // them.
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}
