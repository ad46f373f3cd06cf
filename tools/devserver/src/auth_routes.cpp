/*
 * Serves sign-in, registration, the session check, and the links that verify an address or reset a
 * password. A handler reads its input, answers bad fields together, and then works through the
 * stores in the context. Registration and forgotten passwords issue a link of a given kind and
 * write it to the log; verifyEmail and resetPassword take a link of the same kind and act on the
 * account it names. Sign-in creates a session first and then a token that carries the account id
 * and the session id.
 */
#include "routes.h"

#include "http_helpers.h"
#include "json_views.h"
#include "log.h"
#include "validation.h"

#include <cctype>

namespace devserver {

namespace {

constexpr std::int64_t kVerifyLinkLifetime = 24 * 3600;
// Counted in seconds like the lifetime above, but an hour instead of a day.
constexpr std::int64_t kResetLinkLifetime = 3600;
constexpr const char *kShortPassword = "A jelszónak legalább 8 karakter hosszúnak kell lennie.";
constexpr const char *kInvalidEmail = "Érvénytelen e-mail-cím.";

// A device fact from the sign-in body's device_data, else from the device header.
std::string deviceFact(const httplib::Request &req, const json &body, const char *key, const char *header)
{
    // The body wins over the header field by field: a device_data that is missing or not an
    // object, or a value that is blank, falls through to the header. The result is never empty, as
    // "unknown" stands in when both sources fail.
    const auto data = body.find("device_data");
    if (data != body.end() && data->is_object()) {
        if (auto value = optionalString(*data, key); value && !trimmed(*value).empty())
            return trimmed(*value);
    }
    std::string fromHeader = trimmed(req.get_header_value(header));
    return fromHeader.empty() ? "unknown" : fromHeader;
}

// Fills in only what the request tells about the device. The account id and the times are left for
// login to set before the session is stored.
Session describeSession(const httplib::Request &req, const json &body)
{
    Session session;
    const std::string model = deviceFact(req, body, "model", "X-Device-Model");
    const std::string os = deviceFact(req, body, "os_version", "X-OS-Version");
    // Model "M1" with system "15" gives "M1 (15)"; with only one of them known, that one stands
    // alone. A client that literally sends "unknown" is treated as if it had sent nothing.
    if (model != "unknown" && os != "unknown")
        session.device = model + " (" + os + ")";
    else if (model != "unknown" || os != "unknown")
        session.device = model != "unknown" ? model : os;
    else
        session.device = "Ismeretlen eszköz";

    session.platform = deviceFact(req, body, "platform", "X-Device-Platform");
    // Lower-cases ASCII letters only, without regard to the locale, so "iOS" and "IOS" are both
    // stored as "ios".
    for (char &c : session.platform) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    session.deviceId = deviceFact(req, body, "device_id", "X-Device-Id");
    session.appVersion = deviceFact(req, body, "app_version", "X-App-Version");

    const auto ip = optionalString(body, "ip_address");
    // An address given in the body is preferred; a missing or blank one falls back to the peer
    // address of the connection.
    session.ipAddress = ip && !trimmed(*ip).empty() ? trimmed(*ip) : req.remote_addr;
    return session;
}

void login(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    std::vector<FieldIssue> issues;
    const auto email = requireString(*body, "email", issues);
    const auto password = requireString(*body, "password", issues);
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    // Wrong credentials get 401 with an empty body: the client shows its own text.
    const auto account = context.accounts.findByEmail(*email);
    // An unknown address and a wrong password get the same bare 401; only the log tells them
    // apart.
    if (!account) {
        simulatePasswordCheck(*password);
        logLine("sign-in refused for " + *email + ": no such account");
        res.status = 401;
        return;
    }
    if (!verifyPassword(*password, account->password)) {
        logLine("sign-in refused for " + account->email + ": wrong password");
        res.status = 401;
        return;
    }
    if (account->twoFactorEnabled) {
        logLine("two-factor is on for " + account->email
                + "; the client sends no code, so the password alone is accepted");
    }

    // One reading of the clock serves the session and the token, so their times agree.
    const std::int64_t now = context.now();
    Session session = describeSession(req, *body);
    session.accountId = account->id;
    session.createdAt = now;
    session.lastSeen = now;
    // The stored session replaces the local one because the log line and the token below need the
    // id from what create returns. Issuing the token before this step would tie it to the wrong
    // session id.
    session = context.sessions.create(std::move(session));
    logLine("signed in " + account->email + " on " + session.device + " (session " + session.id + ")");

    sendJson(res, 200, {{"access_token", context.tokens.issue(std::to_string(account->id), session.id, now)},
                        {"token_type", "bearer"}});
}

void registerAccount(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    std::vector<FieldIssue> issues;
    const auto email = requireString(*body, "email", issues);
    const auto fullName = requireString(*body, "full_name", issues);
    const auto password = requireString(*body, "password", issues);
    // Each check tests its optional first, so a missing field is reported once, by requireString,
    // and the other fields are still checked. One answer can thus list problems with the address,
    // the name and the password together.
    if (email && !isValidEmail(*email))
        issues.push_back({"email", kInvalidEmail});
    if (fullName && trimmed(*fullName).empty())
        issues.push_back({"full_name", "A név megadása kötelező."});
    if (password && utf16Length(*password) < kMinPasswordLength)
        issues.push_back({"password", kShortPassword});
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    const std::int64_t now = context.now();
    // There is no separate lookup for a taken address: create tests and inserts under one lock, so
    // of two simultaneous registrations with the same address one gets the account and the other
    // the 409.
    const auto account = context.accounts.create(*email, *fullName, hashPassword(*password), now);
    if (!account) {
        logLine("registration refused for " + trimmed(*email) + ": address taken");
        return sendDetail(res, 409, "Ez az e-mail-cím már foglalt.");
    }
    // The third value stays empty, as the account id is all that verifyEmail needs.
    const std::string token = context.links.issue({LinkKind::VerifyEmail, account->id, {}, now + kVerifyLinkLifetime});
    logLine("registered " + account->email + "; verification link: " + context.origin
            + "/auth/verify-email?token=" + token);
    sendJson(res, 201, {{"full_name", account->fullName}, {"email", account->email}});
}

void forgotPassword(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    std::vector<FieldIssue> issues;
    const auto email = requireString(*body, "email", issues);
    if (email && !isValidEmail(*email))
        issues.push_back({"email", kInvalidEmail});
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    // The answer is the same whether or not the account exists.
    if (const auto account = context.accounts.findByEmail(*email)) {
        // Issuing the link changes nothing on the account: the old password keeps working until
        // resetPassword takes the link and stores a new one.
        const std::string token =
            context.links.issue({LinkKind::ResetPassword, account->id, {}, context.now() + kResetLinkLifetime});
        logLine("password reset requested for " + account->email + "; reset link: " + context.origin
                + "/auth/reset-password?token=" + token);
    } else {
        logLine("password reset requested for unknown address " + trimmed(*email) + "; nothing sent");
    }
    sendDetail(res, 202, "Ha létezik fiók ezzel a címmel, elküldtük rá a jelszó-visszaállító levelet.");
}

void autologin(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    // Without a caller the handler adds nothing, and the response goes out as authenticate left
    // it.
    if (const auto caller = authenticate(req, res, context))
        sendJson(res, 200, userJson(caller->account));
}

void verifyEmail(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto link = context.links.take(LinkKind::VerifyEmail, req.get_param_value("token"), context.now());
    // The order of the two tests matters: the account id may be read only once the link is known
    // to exist. An account that is gone gets the same answer as a bad link.
    if (!link || !context.accounts.markEmailVerified(link->accountId))
        return sendText(res, 400, "A hivatkozás érvénytelen vagy lejárt.\n");
    if (const auto account = context.accounts.findById(link->accountId))
        logLine("e-mail address verified: " + account->email);
    sendText(res, 200, "Az e-mail-cím megerősítve. Most már bejelentkezhetsz.\n");
}

// The reset link opens a small form that posts back here.
void resetPasswordForm(const httplib::Request &req, httplib::Response &res)
{
    // The link is only copied into the form, not taken or checked, so opening or reloading the
    // page does not use it up. A bad or expired token shows up when the form is posted.
    std::string token;
    // Dropping the other characters also keeps quotes and angle brackets out of the attribute
    // below: ab"c-d becomes abc-d. The cast is needed because isalnum is undefined for negative
    // char values.
    for (char c : req.get_param_value("token")) {
        // Link tokens are base64url; anything else is dropped rather than escaped.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            token += c;
    }
    res.status = 200;
    res.set_content("<!DOCTYPE html>\n<html lang=\"hu\"><head><meta charset=\"utf-8\"><title>Új jelszó</title></head>"
                    "<body><form method=\"post\" action=\"/auth/reset-password\">"
                    "<input type=\"hidden\" name=\"token\" value=\"" + token + "\">"
                    "<label>Új jelszó <input type=\"password\" name=\"new_password\" minlength=\"8\"></label> "
                    "<button type=\"submit\">Mentés</button></form></body></html>\n",
                    "text/html; charset=utf-8");
}

void resetPassword(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    // Accepts the form above (url-encoded) as well as a JSON body.
    std::string token;
    std::string newPassword;
    // Compared by prefix because the header may go on with parameters such as a charset.
    if (req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
        auto fields = readFormFields(req);
        token = fields["token"];
        newPassword = fields["new_password"];
    } else {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // A missing field becomes an empty string instead of an issue of its own: an empty
        // password then fails the length check, and an empty token is left for the link lookup to
        // refuse.
        token = optionalString(*body, "token").value_or("");
        newPassword = optionalString(*body, "new_password").value_or("");
    }
    // Checked before the link is taken, so a password that is too short leaves the link usable for
    // another try. The minlength in the form does not replace this, as a request need not come
    // from the form.
    if (utf16Length(newPassword) < kMinPasswordLength)
        return sendValidationErrors(res, {{"new_password", kShortPassword}});

    const auto link = context.links.take(LinkKind::ResetPassword, token, context.now());
    if (!link || !context.accounts.setPassword(link->accountId, hashPassword(newPassword)))
        return sendDetail(res, 400, "A hivatkozás érvénytelen vagy lejárt.");
    // Runs only after the new password is stored, so a failed reset signs nobody out. The empty
    // second argument names no session to keep: whoever signed in with the old password has to
    // sign in again.
    const int revoked = context.sessions.revokeAllBut(link->accountId, {});
    if (const auto account = context.accounts.findById(link->accountId))
        logLine("password reset for " + account->email + "; " + std::to_string(revoked) + " session(s) signed out");
    sendDetail(res, 200, "A jelszó megváltozott. Most már bejelentkezhetsz az új jelszóval.");
}

} // namespace

// The reset path is registered twice: GET shows the form and needs no context, POST changes the
// password. The other handlers hold the context by reference, so it must live as long as the
// routes.
void addAuthRoutes(RouteTable &routes, ServerContext &context)
{
    routes.post("/auth/login", [&context](const auto &req, auto &res) { login(context, req, res); });
    routes.post("/auth/register", [&context](const auto &req, auto &res) { registerAccount(context, req, res); });
    routes.post("/auth/forgot-password", [&context](const auto &req, auto &res) { forgotPassword(context, req, res); });
    routes.get("/auth/autologin", [&context](const auto &req, auto &res) { autologin(context, req, res); });
    routes.get("/auth/verify-email", [&context](const auto &req, auto &res) { verifyEmail(context, req, res); });
    routes.get("/auth/reset-password", [](const auto &req, auto &res) { resetPasswordForm(req, res); });
    routes.post("/auth/reset-password", [&context](const auto &req, auto &res) { resetPassword(context, req, res); });
}

} // namespace devserver
