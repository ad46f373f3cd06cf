#pragma once

#include <QKeyEvent>

// A key pressed without Shift, Control, Alt or Meta. The keypad's flag is no modifier: the
// keypad's Enter and digits carry it.
inline bool isPlainKey(const QKeyEvent *event)
{
    return event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
}

// Enter on the main keyboard or the keypad, without modifiers: what presses a focused button.
inline bool isPlainEnter(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isPlainKey(event);
}
