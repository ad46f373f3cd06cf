/*
 * Turns the command line into an Options value by way of a table that maps each option name to a
 * function checking and storing its value. parseOptions() splits arguments into name and value,
 * looks the name up and stops at the first error text a setter returns. Options set before an
 * error stay in the result, so a caller has to look at the error first. A new option needs an
 * entry in setters() and a line in usageText(); --help alone is handled outside the table, since
 * it takes no value.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>
#include <vector>

namespace devserver {

namespace {

// Accepts the text only if all of it is one number within the inclusive range. from_chars skips no
// blanks and takes no plus sign, so " 80" and "+80" fail; "80a" fails because parsing stops before
// the end, and a number too large for Int sets the error code.
template <typename Int>
std::optional<Int> parseInteger(const std::string &text, Int minimum, Int maximum)
{
    Int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum
        || value > maximum)
        return std::nullopt;
    return value;
}

std::optional<FaultMode> parseFault(const std::string &text)
{
    static const std::map<std::string, FaultMode> modes = {
        {"none", FaultMode::None},
        {"html500", FaultMode::Html500},
        {"malformed-json", FaultMode::MalformedJson},
        {"hang", FaultMode::Hang},
    };
    const auto it = modes.find(text);
    return it == modes.end() ? std::nullopt : std::optional(it->second);
}

// Applies one option's value; returns an error text, empty when accepted.
using Setter = std::function<std::string(Options &, const std::string &)>;

// Built once, on the first call. Setters with two outcomes wrap both in std::string because a
// lambda without a declared return type must return the same type everywhere.
const std::map<std::string, Setter> &setters()
{
    static const std::map<std::string, Setter> table = {
        {"--port", [](Options &o, const std::string &v) {
             const auto port = parseInteger<int>(v, 0, 65535);
             if (!port)
                 return std::string("--port needs a number from 0 to 65535");
             o.port = *port;
             return std::string();
         }},
        {"--tls-cert", [](Options &o, const std::string &v) { o.tlsCertFile = v; return std::string(); }},
        {"--tls-key", [](Options &o, const std::string &v) { o.tlsKeyFile = v; return std::string(); }},
        {"--token-secret", [](Options &o, const std::string &v) {
             if (v.empty())
                 return std::string("--token-secret must not be empty");
             o.tokenSecret = v;
             return std::string();
         }},
        {"--token-ttl", [](Options &o, const std::string &v) {
             const auto ttl = parseInteger<std::int64_t>(v, 0, std::int64_t{10} * 365 * 24 * 3600);
             if (!ttl)
                 return std::string("--token-ttl needs a number of seconds (0 to ten years)");
             o.tokenLifetimeSeconds = *ttl;
             return std::string();
         }},
        {"--clock-offset", [](Options &o, const std::string &v) {
             // 315,360,000 seconds, leap days not counted. Both ends are allowed, and a negative
             // offset puts the clock behind.
             constexpr std::int64_t tenYears = std::int64_t{10} * 365 * 24 * 3600;
             const auto offset = parseInteger<std::int64_t>(v, -tenYears, tenYears);
             if (!offset)
                 return std::string("--clock-offset needs a number of seconds (ten years back or ahead at most)");
             o.clockOffsetSeconds = *offset;
             return std::string();
         }},
        {"--delay-ms", [](Options &o, const std::string &v) {
             const auto delay = parseInteger<int>(v, 0, 3'600'000);
             if (!delay)
                 return std::string("--delay-ms needs a number of milliseconds (0 to 3600000)");
             o.delayMs = *delay;
             return std::string();
         }},
        {"--fault", [](Options &o, const std::string &v) {
             const auto mode = parseFault(v);
             if (!mode)
                 return std::string("--fault must be one of: none, html500, malformed-json, hang");
             o.fault = *mode;
             return std::string();
         }},
        {"--record", [](Options &o, const std::string &v) {
             if (v.empty())
                 return std::string("--record needs a file name");
             o.recordFile = v;
             return std::string();
         }},
    };
    return table;
}

} // namespace

OptionsResult parseOptions(int argc, const char *const *argv)
{
    OptionsResult result;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            // Parsing goes on, and main looks at the error before showHelp, so "--help --bogus"
            // still reports the unknown option.
            result.options.showHelp = true;
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first "=" only, so "--token-secret=a=b" gives the value "a=b". The value
        // is taken before the name is cut, as resize() drops it. "--port=" yields an empty value
        // rather than none, and the setter then refuses it.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto setter = setters().find(name);
        if (setter == setters().end()) {
            result.error = "unknown option: " + name;
            return result;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            // The next argument is consumed whatever it looks like. That makes "--clock-offset
            // -3600" work, and it also means "--record --port" records to a file called "--port".
            value = args[++i];
        }
        if (std::string error = setter->second(result.options, *value); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    // True when exactly one of the two is empty. Checked after the loop so that the options may
    // come in either order.
    if (result.options.tlsCertFile.empty() != result.options.tlsKeyFile.empty())
        result.error = "--tls-cert and --tls-key go together";
    return result;
}

// The default port comes from its constant, but 86400 is plain text and has to be kept equal to
// kDefaultTokenLifetimeSeconds by hand.
std::string usageText(const std::string &program)
{
    return "Usage: " + program + " [options]\n"
           "\n"
           "Development API server of MerovaneCRM. Listens on 127.0.0.1 only and keeps\n"
           "accounts in memory; prints \"listening on 127.0.0.1:<port>\" on stdout once ready.\n"
           "\n"
           "Options:\n"
           "  --port N              port to listen on, 0 picks a free one (default "
        + std::to_string(kDefaultPort) + ")\n"
           "  --tls-cert FILE       serve HTTPS with this PEM certificate (needs --tls-key)\n"
           "  --tls-key FILE        PEM private key of the certificate\n"
           "  --token-secret S      HMAC key that signs access tokens (default: a fixed development key)\n"
           "  --token-ttl SECONDS   access token lifetime (default 86400)\n"
           "  --clock-offset S      run the server's clock S seconds ahead (negative: behind)\n"
           "  --delay-ms N          delay every answer by N milliseconds\n"
           "  --fault MODE          answer every request wrongly: html500, malformed-json, hang\n"
           "  --record FILE         append one JSON line per received request to FILE\n"
           "  --help                show this text\n";
}

} // namespace devserver
