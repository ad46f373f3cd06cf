#pragma once

// Command-line options of the development server.

#include "clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace devserver {

enum class FaultMode {
    None,
    Html500,       // every request: 500 with an HTML page
    MalformedJson, // every request: 200, declared JSON, body is not JSON
    Hang,          // every request: read, then never answered
};

inline constexpr int kDefaultPort = 8787;
inline constexpr std::int64_t kDefaultTokenLifetimeSeconds = 24 * 60 * 60;
// Only for a developer's machine; a fixed default lets tests sign their own tokens.
inline constexpr const char *kDefaultTokenSecret = "merovane-devserver-signing-key";

struct Options {
    int port = kDefaultPort; // 0 picks a free port
    std::string tlsCertFile;
    std::string tlsKeyFile;
    std::string tokenSecret = kDefaultTokenSecret;
    std::int64_t tokenLifetimeSeconds = kDefaultTokenLifetimeSeconds;
    int delayMs = 0;
    FaultMode fault = FaultMode::None;
    std::string recordFile;
    std::int64_t clockOffsetSeconds = 0;
    // The server's clock; none: the machine's, shifted by clockOffsetSeconds. Tests set their own.
    std::shared_ptr<const Clock> clock;
    bool showHelp = false;

    bool usesTls() const { return !tlsCertFile.empty(); }
};

struct OptionsResult {
    Options options;
    std::string error; // empty on success
};

// Accepts "--name value" and "--name=value".
OptionsResult parseOptions(int argc, const char *const *argv);

std::string usageText(const std::string &program);

} // namespace devserver
