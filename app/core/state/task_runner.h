#pragma once

#include <qcoro/qcorotask.h>

// Starts a task from a slot or a synchronous caller without waiting for it. An exception that
// escapes the task is logged with qWarning (prefixed by `what`) instead of ending the program.
void launchTask(QCoro::Task<> task, const char *what);

// The text of an exception for logs and fall-back messages ("unknown error" for non-standard ones).
QString describeException(std::exception_ptr error);
