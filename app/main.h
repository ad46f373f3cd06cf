#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class ProviderContainer;
class QMainWindow;

namespace merovane {

// The start-up sequence: loads the language list, gathers the device payload and the public IP
// address concurrently while the window shows the splash, fixes both in a new provider registry,
// gives it the program's routes and installs the root in `window`, which takes the splash over.
// `prepare`, when given, adds its overrides to the registry before the root is built (tests point
// the API client at a development server).
// The native plug-ins must be registered before it runs.
QCoro::Task<> startUp(QMainWindow *window, std::function<void(ProviderContainer &)> prepare = {});

} // namespace merovane
