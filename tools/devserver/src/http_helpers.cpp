/*
 * Reads request bodies and credentials and writes the JSON or text answers for the route handlers.
 * The readers that take a response follow one contract: on failure they have already filled it and
 * return nullopt, so the handler just returns. The field readers work on a parsed body instead,
 * and requireString() collects its complaints in a list that sendValidationErrors() can turn into
 * a single 422. For signed-in requests the path runs from the bearer header through the token, the
 * account and the session, and only then to the body.
 */
#include "http_helpers.h"

#include "encoding.h"

#include <algorithm>
#include <charconv>

namespace devserver {

namespace {

constexpr const char *kJsonType = "application/json; charset=utf-8";
constexpr int kMaxJsonDepth = 64;

// Deepest bracket nesting outside string literals.
int nestingDepth(std::string_view text)
{
    // Counts without parsing: {"a":[1,"]"]} gives 2, since the bracket inside the string is
    // ignored.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and a doubled backslash does not escape the quote after it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Surplus closers can take this below zero; such text is not valid JSON, and the
            // parser rejects it at that point.
            --depth;
        }
    }
    return deepest;
}

std::string fieldLabel(const std::string &field)
{
    static const std::map<std::string, std::string> labels = {
        {"email", "Az e-mail-cím"},
        {"password", "A jelszó"},
        {"full_name", "A név"},
        {"current_password", "A jelenlegi jelszó"},
        {"new_password", "Az új jelszó"},
        {"new_email", "Az új e-mail-cím"},
        {"code", "A kód"},
        {"token", "A hivatkozás azonosítója"},
    };
    const auto it = labels.find(field);
    // Fields without an entry get a generic label built from their own name.
    return it != labels.end() ? it->second : "A(z) " + field + " mező";
}

std::optional<std::int64_t> parseAccountId(const std::string &text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12x" stops before the end, while empty or overflowing
    // text sets the error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

json parseJson(std::string_view text)
{
    // Too deep and malformed input look the same to the caller: both give a discarded value, for
    // which is_object() is false.
    if (nestingDepth(text) > kMaxJsonDepth)
        return json(json::value_t::discarded);
    return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

std::string jsonText(const json &value)
{
    // Compact output. Invalid UTF-8 is replaced with U+FFFD, where the library's default handler
    // would throw in the middle of an answer.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void sendJson(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_content(jsonText(body), kJsonType);
}

void sendDetail(httplib::Response &res, int status, const std::string &detail)
{
    sendJson(res, status, json{{"detail", detail}});
}

void sendText(httplib::Response &res, int status, const std::string &text)
{
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

void sendValidationErrors(httplib::Response &res, const std::vector<FieldIssue> &issues)
{
    json detail = json::array();
    for (const FieldIssue &issue : issues) {
        // The location is ["body", "email"] for a field, and just ["body"] when the issue concerns
        // the whole body and has an empty field name.
        json location = json::array({"body"});
        if (!issue.field.empty())
            location.push_back(issue.field);
        detail.push_back({{"loc", location}, {"msg", issue.message}, {"type", "value_error"}});
    }
    sendJson(res, 422, json{{"detail", detail}});
}

void sendFieldErrors(httplib::Response &res, int status, const std::string &message,
                     const std::map<std::string, std::vector<std::string>> &errors)
{
    // Starts as an object so that an empty map is sent as {} and not as null.
    json fields = json::object();
    for (const auto &[field, messages] : errors)
        fields[field] = messages;
    sendJson(res, status, json{{"message", message}, {"errors", fields}});
}

std::optional<json> readJsonObject(const httplib::Request &req, httplib::Response &res)
{
    json body = parseJson(req.body);
    if (!body.is_object()) {
        sendValidationErrors(res, {{"", "A kérés törzse nem érvényes JSON-objektum."}});
        return std::nullopt;
    }
    return body;
}

std::map<std::string, std::string> readFormFields(const httplib::Request &req)
{
    std::map<std::string, std::string> fields;
    std::string_view rest = req.body;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        // Without a further '&', amp is npos and substr takes all that is left.
        std::string pair(rest.substr(0, amp));
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Has to come before the percent-decoding, so that an escaped plus survives: "a+b%2Bc"
        // becomes "a b+c".
        std::replace(pair.begin(), pair.end(), '+', ' ');
        // Only the first '=' separates: "a=b=c" gives the value "b=c", and a name without '=' gets
        // an empty value.
        const auto eq = pair.find('=');
        const auto name = percentDecode(pair.substr(0, eq));
        const auto value = percentDecode(eq == std::string::npos ? std::string() : pair.substr(eq + 1));
        // A pair with a broken escape is dropped and the rest are kept; when a name repeats, the
        // last value wins.
        if (name && value)
            fields[*name] = *value;
    }
    return fields;
}

std::optional<std::string> requireString(const json &body, const char *key, std::vector<FieldIssue> &issues)
{
    const auto it = body.find(key);
    // Missing, of another type and empty all count as not given, and add the same issue.
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) {
        issues.push_back({key, fieldLabel(key) + " megadása kötelező."});
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<std::string> optionalString(const json &body, const char *key)
{
    const auto it = body.find(key);
    // Unlike in requireString(), an empty string is returned as a value, and a wrong type is
    // treated as absent without an issue.
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<Caller> authenticate(const httplib::Request &req, httplib::Response &res, ServerContext &context)
{
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    // The <= also rejects a header that ends right after the scheme, with no token. The scheme is
    // matched case-sensitively.
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) {
        sendDetail(res, 401, "Hiányzó vagy hibás hitelesítés.");
        return std::nullopt;
    }

    // Read once, so the token's expiry and the session's last use are judged by the same moment.
    const std::int64_t now = context.now();
    const auto verified = context.tokens.verify(header.substr(scheme.size()), now);
    if (const auto *error = std::get_if<TokenError>(&verified)) {
        sendDetail(res, 401, *error == TokenError::Expired ? "A token lejárt. Jelentkezz be újra."
                                                           : "Érvénytelen token.");
        return std::nullopt;
    }
    const auto &claims = std::get<TokenClaims>(verified);

    const auto accountId = parseAccountId(claims.subject);
    std::optional<Account> account = accountId ? context.accounts.findById(*accountId) : std::nullopt;
    // A valid token is not enough: its account must still exist and touch() must accept the
    // session for that account. An unparsable subject ends in the same 401.
    if (!account || !context.sessions.touch(claims.sessionId, account->id, now)) {
        sendDetail(res, 401, "A munkamenet megszűnt. Jelentkezz be újra.");
        return std::nullopt;
    }
    return Caller{std::move(*account), claims.sessionId};
}

// The caller is checked before the body, so a request without valid credentials gets its 401
// whatever it sent, and at most one of the two steps writes an error.
std::optional<SignedInRequest> readSignedInRequest(const httplib::Request &req, httplib::Response &res,
                                                   ServerContext &context)
{
    auto caller = authenticate(req, res, context);
    if (!caller)
        return std::nullopt;
    auto body = readJsonObject(req, res);
    if (!body)
        return std::nullopt;
    return SignedInRequest{std::move(*caller), std::move(*body)};
}

} // namespace devserver
