#include "core/utils/json.h"

namespace json {

namespace {
// Whether the lists and objects of a JSON text nest deeper than `limit`: counted on the bytes,
// outside strings, before anything is built.
bool nestsDeeperThan(const QByteArray &text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
} // namespace

std::optional<Json> parse(const QByteArray &utf8)
{
    if (nestsDeeperThan(utf8, kMaxDepth))
        return std::nullopt;
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray serialize(const Json &value)
{
    // Invalid UTF-8 in a string is replaced rather than thrown: a body is always written.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString toQString(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString &s)
{
    return s.toStdString();
}

QString textForm(const Json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return QString::fromUtf8(serialize(value));
}

const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    if (!object.is_object())
        return nullptr;
    for (const char *key : keys) {
        auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

QString requireString(const Json &value, const char *field)
{
    if (!value.is_string())
        throw TypeError(std::string("Expected text for '") + field + "', got " + value.type_name());
    return toQString(value.get_ref<const std::string &>());
}

bool requireBool(const Json &value, const char *field)
{
    if (!value.is_boolean())
        throw TypeError(std::string("Expected a boolean for '") + field + "', got " + value.type_name());
    return value.get<bool>();
}

const Json &requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw TypeError(std::string("Expected a JSON object for ") + what + ", got " + value.type_name());
    return value;
}

} // namespace json
