/*
 * Turns three build-time macros into strings; each must expand to a string literal, because
 * QStringLiteral accepts nothing else.
 */
#include "core/platform/build_constants.h"

namespace build_constants {

QString apiBaseUrl() { return QStringLiteral(MEROVANE_API_BASE_URL); }
QString ipEchoJsonUrl() { return QStringLiteral(MEROVANE_IP_ECHO_JSON_URL); }
QString ipEchoTextUrl() { return QStringLiteral(MEROVANE_IP_ECHO_TEXT_URL); }

} // namespace build_constants
