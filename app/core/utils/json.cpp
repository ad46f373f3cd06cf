#include "core/utils/json.h"

#include <unordered_map>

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

// Builds the value as nlohmann's own DOM parser does (a repeated key keeps its first place and
// takes its last value), except that each open object finds its keys through a hash index. The
// ordered map's own lookup walks the members before it, so an object of n members cost n²/2 key
// comparisons: the 300,000 members that fit within an answer's size cap held the thread for
// minutes.
class IndexedBuilder {
public:
    explicit IndexedBuilder(Json &root) : _root(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const std::string &) { return add(value); }
    bool string(std::string &value) { return add(std::move(value)); }
    bool binary(Json::binary_t &value) { return add(std::move(value)); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string &key)
    {
        Open &object = _open.back();
        // The ordered map is a list of members underneath; appended to as such, it skips the walk.
        Json::object_t::Container &members = *object.value->get_ptr<Json::object_t *>();
        const auto [at, added] = object.keys.try_emplace(key, members.size());
        if (added)
            members.emplace_back(std::move(key), nullptr);
        _member = &members[at->second].second;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    bool open(Json::value_t kind)
    {
        _open.push_back({place(kind), {}});
        return true;
    }
    bool close()
    {
        _open.pop_back();
        return true;
    }
    template<typename Value>
    bool add(Value &&value)
    {
        place(std::forward<Value>(value));
        return true;
    }

    // The new value's place: the root, the end of the open list, or the member just keyed. A
    // parent container grows only while none of its children is open, so the pointers held stay.
    template<typename Value>
    Json *place(Value &&value)
    {
        if (_open.empty()) {
            _root = Json(std::forward<Value>(value));
            return &_root;
        }
        Json &parent = *_open.back().value;
        if (parent.is_array()) {
            auto &items = *parent.get_ptr<Json::array_t *>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *_member = Json(std::forward<Value>(value));
        return _member;
    }

    struct Open {
        Json *value;
        std::unordered_map<std::string, std::size_t> keys;  // object members by key: their index
    };
    Json &_root;
    std::vector<Open> _open;
    Json *_member = nullptr;
};
} // namespace

std::optional<Json> parse(const QByteArray &utf8)
{
    if (nestsDeeperThan(utf8, kMaxDepth))
        return std::nullopt;
    Json value;
    IndexedBuilder builder(value);
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder))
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
