#pragma once

// The server's log on standard error, one time-stamped line per call. Callers
// pass e-mail addresses and paths only: never passwords, tokens, codes or keys.

#include <string_view>

namespace devserver {

void logLine(std::string_view message);

} // namespace devserver
