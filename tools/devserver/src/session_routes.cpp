/*
 * Lets a signed-in caller list and end the sessions of their own account. Every handler starts
 * with authenticate(), which has already sent the answer when it returns nothing, so the handler
 * just returns. The account id given to the session store comes from that result, never from the
 * request.
 */
#include "routes.h"

#include "encoding.h"
#include "http_helpers.h"
#include "json_views.h"
#include "log.h"

namespace devserver {

namespace {

constexpr std::string_view kSessionsPrefix = "/auth/sessions/";

// The id is one percent-encoded path segment. httplib hands over the path
// already decoded, where an encoded "/" can no longer be told apart, so the
// segment is taken from the raw request target.
std::optional<std::string> sessionIdFrom(const httplib::Request &req)
{
    const std::string rawPath = req.target.substr(0, req.target.find('?'));
    if (rawPath.starts_with(kSessionsPrefix))
        return percentDecode(std::string_view(rawPath).substr(kSessionsPrefix.size()));
    // Reached when the raw path spells the prefix differently, as in "/auth/%73essions/ab". The
    // route matched the decoded path, so its first group, "ab", serves as the id.
    if (req.matches.size() > 1)
        return req.matches[1].str();
    return std::nullopt;
}

void list(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto caller = authenticate(req, res, context);
    if (!caller)
        return;
    json sessions = json::array();
    for (const Session &session : context.sessions.listFor(caller->account.id))
        sessions.push_back(sessionJson(session, session.id == caller->sessionId));
    sendJson(res, 200, sessions);
}

void revoke(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto caller = authenticate(req, res, context);
    if (!caller)
        return;
    const auto id = sessionIdFrom(req);
    // An id that cannot be read and one the store does not revoke get the same 404.
    if (!id || !context.sessions.revoke(caller->account.id, *id))
        return sendDetail(res, 404, "A munkamenet nem található.");
    const bool own = *id == caller->sessionId;
    logLine("session " + *id + " of " + caller->account.email + " revoked" + (own ? " (the caller's own)" : ""));
    sendDetail(res, 200, "A munkamenet kijelentkeztetve.");
}

void revokeOthers(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto caller = authenticate(req, res, context);
    if (!caller)
        return;
    // Passing the caller's session id as the exception keeps the session making this request
    // signed in.
    const int count = context.sessions.revokeAllBut(caller->account.id, caller->sessionId);
    logLine(std::to_string(count) + " other session(s) of " + caller->account.email + " revoked");
    sendJson(res, 200, {{"detail", "A többi munkamenet kijelentkeztetve."}, {"revoked", count}});
}

} // namespace

// The handlers keep a reference to the context, so it must outlive the server's routes.
void addSessionRoutes(RouteTable &routes, ServerContext &context)
{
    routes.get("/auth/sessions", [&context](const auto &req, auto &res) { list(context, req, res); });
    routes.post("/auth/sessions/revoke-others", [&context](const auto &req, auto &res) { revokeOthers(context, req, res); });
    // [\s\S]+ needs at least one character and, unlike ".", also matches a decoded line break.
    routes.del(R"(/auth/sessions/([\s\S]+))", [&context](const auto &req, auto &res) { revoke(context, req, res); });
}

} // namespace devserver
