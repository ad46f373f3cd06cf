// The plugin below is linked into the test program itself (no plugin file on disk): Qt's generic
// platform accessibility, which the offscreen platform uses, loads every bridge it finds.
#define QT_STATICPLUGIN

#include "support/announced_focus.h"

#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QDebug>
#include <QtPlugin>

namespace announced_focus {

namespace {

QList<Heard> &recorded()
{
    static QList<Heard> list;
    return list;
}

class RecordingBridge : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface *) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override
    {
        if (event->type() != QAccessible::Focus)
            return;
        if (QAccessibleInterface *object = event->accessibleInterface())
            recorded().append({object->role(), object->text(QAccessible::Name), object->text(QAccessible::Description)});
    }
};

} // namespace

const QList<Heard> &events()
{
    return recorded();
}

Heard last()
{
    return recorded().isEmpty() ? Heard{} : recorded().last();
}

void clear()
{
    recorded().clear();
}

QDebug operator<<(QDebug debug, const Heard &heard)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << heard.role << ' ' << heard.name << " (" << heard.description << ')';
    return debug;
}

} // namespace announced_focus

class RecordingBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "announced_focus.json")
public:
    QAccessibleBridge *create(const QString &) override
    {
        // Qt keeps its bridges to the end and never deletes them: one that lives as long.
        static auto *const bridge = new announced_focus::RecordingBridge;
        return bridge;
    }
};

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

#include "announced_focus.moc"
