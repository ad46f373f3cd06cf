#pragma once

#include <QAccessible>

// Installs `factory` with Qt's accessibility, once however often it is asked: each widget class
// with an accessible interface of its own asks when one of its widgets is built.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);
