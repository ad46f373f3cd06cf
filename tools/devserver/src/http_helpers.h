#pragma once

// Answer shapes and request reading shared by the route handlers.
//
// Error bodies come in three shapes the client understands:
//   {"detail": "text"}                                   sendDetail
//   {"detail": [{"loc": [...], "msg": "text", ...}]}     sendValidationErrors (422)
//   {"message": "text", "errors": {"field": ["..."]}}    sendFieldErrors

#include "account_store.h"
#include "server_context.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

using nlohmann::json;

// Parses without throwing. Invalid JSON, and JSON nested deeper than a request
// ever needs (serialising that would recurse off the stack), come back discarded.
json parseJson(std::string_view text);

// Serialises without throwing: invalid UTF-8 (from headers, say) becomes U+FFFD.
std::string jsonText(const json &value);

void sendJson(httplib::Response &res, int status, const json &body);
void sendDetail(httplib::Response &res, int status, const std::string &detail);
void sendText(httplib::Response &res, int status, const std::string &text);

struct FieldIssue {
    std::string field; // empty for the body as a whole
    std::string message;
};
void sendValidationErrors(httplib::Response &res, const std::vector<FieldIssue> &issues);
void sendFieldErrors(httplib::Response &res, int status, const std::string &message,
                     const std::map<std::string, std::vector<std::string>> &errors);

// The request body as a JSON object; answers 422 and returns nullopt otherwise.
std::optional<json> readJsonObject(const httplib::Request &req, httplib::Response &res);

// Fields of an application/x-www-form-urlencoded body; undecodable pairs are skipped.
std::map<std::string, std::string> readFormFields(const httplib::Request &req);

// A member that must be a non-empty string. Records an issue naming the field
// when it is missing, null, not a string or empty.
std::optional<std::string> requireString(const json &body, const char *key, std::vector<FieldIssue> &issues);

// A member that may be absent; nullopt unless it is a string.
std::optional<std::string> optionalString(const json &body, const char *key);

struct Caller {
    Account account;
    std::string sessionId;
};

// Checks the bearer token (signature, expiry, live session, existing account)
// and marks the session as seen. On failure it has answered 401 {"detail": ...}.
std::optional<Caller> authenticate(const httplib::Request &req, httplib::Response &res, ServerContext &context);

// A signed-in caller and the JSON object they sent: authenticate(), then readJsonObject(). On
// failure it has answered (401, or 422 for the body).
struct SignedInRequest {
    Caller caller;
    json body;
};
std::optional<SignedInRequest> readSignedInRequest(const httplib::Request &req, httplib::Response &res,
                                                   ServerContext &context);

} // namespace devserver
