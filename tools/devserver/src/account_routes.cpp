/*
 * Lets a signed-in user change name, password and e-mail address. The three changing handlers
 * share one path: readSignedInRequest yields the caller and the body, field issues are gathered
 * and answered together, and only then is the account store touched. An address change takes two
 * requests. changeEmail checks the request and issues a link that carries the new address;
 * confirmEmail takes that link, which alone names the account, and makes the store write the
 * address.
 */
#include "routes.h"

#include "http_helpers.h"
#include "json_views.h"
#include "log.h"
#include "validation.h"

namespace devserver {

namespace {

constexpr std::size_t kMaxNameLength = 200;
// Added to context.now() when the link is issued: 24 * 3600 = 86400, a day in seconds.
constexpr std::int64_t kEmailChangeLinkLifetime = 24 * 3600;
constexpr const char *kWrongCurrentPassword = "A jelenlegi jelszó hibás.";

void updateProfile(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    // An empty result ends the handler without writing anything, so the refusal has to be in res
    // already.
    const auto request = readSignedInRequest(req, res, context);
    if (!request)
        return;
    const auto &[caller, body] = *request;
    std::vector<FieldIssue> issues;
    // The code after the issues check dereferences the value unguarded, so it relies on
    // requireString adding an issue whenever it returns nothing. The checks in between test the
    // value first and skip a missing field.
    const auto fullName = requireString(body, "full_name", issues);
    if (fullName && trimmed(*fullName).empty())
        issues.push_back({"full_name", "A név megadása kötelező."});
    // Measured in UTF-16 units on the name as sent, before trimming: 200 units pass, 201 do not,
    // and a character outside the basic plane counts as two.
    if (fullName && utf16Length(*fullName) > kMaxNameLength)
        issues.push_back({"full_name", "A név legfeljebb 200 karakter lehet."});
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    context.accounts.setFullName(caller.account.id, trimmed(*fullName));
    logLine("profile name changed for " + caller.account.email);
    // caller.account was read before the write and still holds the old name, so the answer comes
    // from a fresh read.
    const auto updated = context.accounts.findById(caller.account.id);
    sendJson(res, 200, userJson(updated.value_or(caller.account)));
}

void changePassword(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto request = readSignedInRequest(req, res, context);
    if (!request)
        return;
    const auto &[caller, body] = *request;
    std::vector<FieldIssue> issues;
    const auto current = requireString(body, "current_password", issues);
    const auto next = requireString(body, "new_password", issues);
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    // Every broken rule is collected, so the client can show them at once: changing "abc" to "abc"
    // reports both the length and the repetition.
    std::vector<std::string> rules;
    if (utf16Length(*next) < kMinPasswordLength)
        rules.emplace_back("Legalább 8 karakter hosszú legyen.");
    if (*next == *current)
        rules.emplace_back("Nem egyezhet a jelenlegi jelszóval.");
    if (!rules.empty())
        return sendFieldErrors(res, 422, "Az új jelszó nem felel meg a követelményeknek.", {{"new_password", rules}});

    // 400, not 401: a 401 would make the client drop its session.
    if (!verifyPassword(*current, caller.account.password)) {
        logLine("password change refused for " + caller.account.email + ": wrong current password");
        return sendDetail(res, 400, kWrongCurrentPassword);
    }
    context.accounts.setPassword(caller.account.id, hashPassword(*next));
    logLine("password changed for " + caller.account.email);
    sendDetail(res, 200, "A jelszó megváltozott.");
}

void changeEmail(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto request = readSignedInRequest(req, res, context);
    if (!request)
        return;
    const auto &[caller, body] = *request;
    std::vector<FieldIssue> issues;
    const auto newEmail = requireString(body, "new_email", issues);
    const auto current = requireString(body, "current_password", issues);
    if (newEmail && !isValidEmail(*newEmail))
        issues.push_back({"new_email", "Érvénytelen e-mail-cím."});
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    // The password is checked before the addresses, so this handler tells whether an address is
    // taken only to a caller who gave the right password.
    if (!verifyPassword(*current, caller.account.password)) {
        logLine("e-mail change refused for " + caller.account.email + ": wrong current password");
        return sendDetail(res, 400, kWrongCurrentPassword);
    }
    // Must come before the lookup below, which would find the caller's own account and report the
    // address as taken.
    if (emailKey(*newEmail) == emailKey(caller.account.email))
        return sendDetail(res, 400, "Ez már a jelenlegi e-mail-címed.");
    // An early answer only: nothing reserves the address, so the store checks again when the link
    // is opened.
    if (context.accounts.findByEmail(*newEmail))
        return sendDetail(res, 409, "Ez az e-mail-cím már foglalt.");

    const std::string token = context.links.issue(
        {LinkKind::ConfirmEmailChange, caller.account.id, trimmed(*newEmail), context.now() + kEmailChangeLinkLifetime});
    logLine("e-mail change requested for " + caller.account.email + " to " + trimmed(*newEmail)
            + "; confirmation link: " + context.origin + "/auth/confirm-email?token=" + token);
    sendDetail(res, 202, "Megerősítő levelet küldtünk az új címre. A cím a megerősítés után változik meg.");
}

void confirmEmail(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto link = context.links.take(LinkKind::ConfirmEmailChange, req.get_param_value("token"), context.now());
    if (!link)
        return sendText(res, 400, "A hivatkozás érvénytelen vagy lejárt.\n");
    // Read before the change, since the store keeps no old address; it serves the log line only.
    const auto before = context.accounts.findById(link->accountId);
    switch (context.accounts.changeEmail(link->accountId, link->value)) {
    case AccountStore::EmailChange::Changed:
        logLine("e-mail address changed from " + (before ? before->email : std::string("?")) + " to " + link->value);
        return sendText(res, 200, "Az e-mail-cím megváltozott: " + link->value + "\n");
    // Someone else got the address between the request and the confirmation.
    case AccountStore::EmailChange::Taken:
        return sendText(res, 409, "Ez az e-mail-cím időközben foglalt lett.\n");
    case AccountStore::EmailChange::NoAccount:
        break;
    }
    sendText(res, 400, "A hivatkozás érvénytelen vagy lejárt.\n");
}

} // namespace

// The handlers keep a reference to the context, so it must outlive the route table.
void addAccountRoutes(RouteTable &routes, ServerContext &context)
{
    routes.patch("/users/me", [&context](const auto &req, auto &res) { updateProfile(context, req, res); });
    routes.post("/auth/change-password", [&context](const auto &req, auto &res) { changePassword(context, req, res); });
    routes.post("/auth/change-email", [&context](const auto &req, auto &res) { changeEmail(context, req, res); });
    routes.get("/auth/confirm-email", [&context](const auto &req, auto &res) { confirmEmail(context, req, res); });
}

} // namespace devserver
