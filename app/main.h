#pragma once

#include <qcoro/qcorotask.h>

class QMainWindow;

namespace merovane {

// The start-up sequence: loads the language list, gathers the device payload and the public IP
// address concurrently, fixes both in a new provider registry and installs the root in `window`.
// The native plug-ins must be registered before it runs.
QCoro::Task<> main(QMainWindow *window);

} // namespace merovane
