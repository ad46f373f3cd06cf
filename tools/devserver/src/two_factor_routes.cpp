/*
 * Serves the three two-factor endpoints. setup stores a fresh key as pending, enable turns it on
 * once the caller proves with a code that the authenticator holds it, and disable turns it off
 * again for a one-time or a recovery code. The state between requests lives in context.accounts,
 * so enable works only after setup. Each handler identifies the caller first and returns at once
 * if that fails, and wrong codes are answered with 400.
 */
#include "routes.h"

#include "encoding.h"
#include "http_helpers.h"
#include "log.h"
#include "recovery_codes.h"
#include "totp.h"

namespace devserver {

namespace {

// Twenty bytes are 160 bits, which is exactly 32 Base32 characters with no padding.
constexpr std::size_t kTotpKeyLength = 20;
constexpr const char *kIssuer = "MerovaneCRM";
constexpr const char *kInvalidCode = "Érvénytelen vagy lejárt kód.";

// The label and issuer are percent-encoded, so an @ in the address becomes %40. The secret goes in
// as it is, because the Base32 alphabet needs no escaping in a query.
std::string otpauthUri(const std::string &email, const std::string &base32Secret)
{
    return "otpauth://totp/" + percentEncode(kIssuer) + ":" + percentEncode(email) + "?secret=" + base32Secret
        + "&issuer=" + percentEncode(kIssuer);
}

void setup(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto caller = authenticate(req, res, context);
    if (!caller)
        return;
    if (caller->account.twoFactorEnabled)
        return sendDetail(res, 400, "A kétlépcsős azonosítás már be van kapcsolva.");

    // A new setup replaces an unfinished one.
    const std::string key = randomBytes(kTotpKeyLength);
    // The key is only pending here: twoFactorEnabled stays off until enable has accepted a code
    // made from it.
    context.accounts.setPendingTotpKey(caller->account.id, key);
    const std::string secret = base32Encode(key);
    logLine("two-factor setup started for " + caller->account.email);
    sendJson(res, 200, {{"secret", secret}, {"otpauth_uri", otpauthUri(caller->account.email, secret)}});
}

void enable(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto request = readSignedInRequest(req, res, context);
    if (!request)
        return;
    const auto &[caller, body] = *request;
    std::vector<FieldIssue> issues;
    const auto code = requireString(body, "code", issues);
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    const Account &account = caller.account;
    if (account.twoFactorEnabled)
        return sendDetail(res, 400, "A kétlépcsős azonosítás már be van kapcsolva.");
    // verifyTotp would refuse an empty key too, but with the wrong-code text. This check tells the
    // caller to run setup first.
    if (account.pendingTotpKey.empty())
        return sendDetail(res, 400, "Előbb kérj új kulcsot a beállításhoz.");
    if (!verifyTotp(account.pendingTotpKey, *code, context.now())) {
        logLine("two-factor enable refused for " + account.email + ": wrong code");
        return sendDetail(res, 400, kInvalidCode);
    }

    std::vector<std::string> codes = generateRecoveryCodes();
    // The key that was just verified is passed along, and a false result means it is no longer the
    // pending one. The caller then gets 409 and has to start again with the newer key.
    if (!context.accounts.enableTwoFactor(account.id, account.pendingTotpKey, codes))
        return sendDetail(res, 409, "A beállítás közben új kulcs készült. Kezdd újra.");
    logLine("two-factor enabled for " + account.email);
    // The recovery codes are sent in this answer only; neither setup nor disable returns them.
    sendJson(res, 200, {{"recovery_codes", codes}});
}

void disable(ServerContext &context, const httplib::Request &req, httplib::Response &res)
{
    const auto request = readSignedInRequest(req, res, context);
    if (!request)
        return;
    const auto &[caller, body] = *request;
    std::vector<FieldIssue> issues;
    const auto code = requireString(body, "code", issues);
    if (!issues.empty())
        return sendValidationErrors(res, issues);

    const Account &account = caller.account;
    if (!account.twoFactorEnabled)
        return sendDetail(res, 400, "A kétlépcsős azonosítás nincs bekapcsolva.");

    // The one-time code is tried first, so a recovery code is consumed only when that check fails.
    // Input such as "abcd-1234" always gets to the second branch, since verifyTotp refuses letters
    // and dashes.
    if (verifyTotp(account.totpKey, *code, context.now())) {
        logLine("two-factor disabled for " + account.email + " with a one-time code");
    } else if (context.accounts.consumeRecoveryCode(account.id, normaliseRecoveryCode(*code))) {
        logLine("two-factor disabled for " + account.email + " with a recovery code");
    } else {
        logLine("two-factor disable refused for " + account.email + ": wrong code");
        return sendDetail(res, 400, kInvalidCode);
    }
    context.accounts.disableTwoFactor(account.id);
    sendDetail(res, 200, "A kétlépcsős azonosítás kikapcsolva.");
}

} // namespace

void addTwoFactorRoutes(RouteTable &routes, ServerContext &context)
{
    // The lambdas hold context by reference, so it must outlive the route table.
    routes.post("/auth/2fa/setup", [&context](const auto &req, auto &res) { setup(context, req, res); });
    routes.post("/auth/2fa/enable", [&context](const auto &req, auto &res) { enable(context, req, res); });
    routes.post("/auth/2fa/disable", [&context](const auto &req, auto &res) { disable(context, req, res); });
}

} // namespace devserver
