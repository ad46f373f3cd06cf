#pragma once

#include <QString>

// The origins this build talks to (CMake cache variables MEROVANE_API_BASE_URL,
// MEROVANE_IP_ECHO_JSON_URL, MEROVANE_IP_ECHO_TEXT_URL). They are compiled into this one source
// file only, so pointing a build at another server rebuilds one file.
namespace build_constants {

QString apiBaseUrl();
QString ipEchoJsonUrl();
QString ipEchoTextUrl();

} // namespace build_constants
