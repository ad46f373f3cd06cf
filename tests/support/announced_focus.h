#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

// What a screen reader is told of the focus, recorded in the test process. An accessibility bridge
// of Qt's own kind, linked in statically, gets every accessibility event the widgets send, as the
// AT-SPI bridge does on a desktop, offscreen too. A screen reader announces the object of the last
// focus event; the order of the events matters as much as the objects.
namespace announced_focus {

struct Heard {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    bool operator==(const Heard &) const = default;
};

// Every focus event since the last clear(), oldest first, read when it was sent.
const QList<Heard> &events();
// The object of the last one (a default Heard when none came).
Heard last();
void clear();

QDebug operator<<(QDebug debug, const Heard &heard);

} // namespace announced_focus
