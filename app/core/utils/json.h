#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// JSON values keep member order (request bodies are written in a fixed order) and keep integers
// and fractional numbers apart as the text wrote them.
using Json = nlohmann::ordered_json;

// A record or an answer of the wrong shape: a field that must be text holds a number, a body that
// must be an object is a list. Distinct from ApiException so callers can tell the two apart.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// The deepest nesting of lists and objects that parse() accepts. Our records are three levels deep;
// copying, comparing and writing a value recurse once per level, so a value nested a hundred
// thousand levels deep would overflow the stack.
constexpr int kMaxDepth = 64;

// Parses UTF-8 JSON text; nothing when it is not valid JSON or nests deeper than kMaxDepth.
std::optional<Json> parse(const QByteArray &utf8);
QByteArray serialize(const Json &value);

QString toQString(const std::string &s);
std::string toStd(const QString &s);

// The usual text form: a string is itself, a number its decimal digits, a boolean true/false,
// null "null", a list or object its compact JSON text.
QString textForm(const Json &value);

// The first of the keys whose value is present and not null, or nullptr.
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys);

// Typed reads of a member for record conversion; a value of another kind throws TypeError naming
// the field.
QString requireString(const Json &value, const char *field);
bool requireBool(const Json &value, const char *field);
const Json &requireObject(const Json &value, const char *what);

} // namespace json
