#pragma once

#include <QKeyEvent>

// A key pressed without Shift, Control, Alt or Meta. The keypad's flag is no modifier: the
// keypad's Enter and digits carry it.
inline bool isPlainKey(const QKeyEvent *event)
{
    return event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
}
