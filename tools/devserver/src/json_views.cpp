/*
 * Builds the JSON objects that answers carry for accounts and sessions, picking each field by hand
 * so that anything else in the records stays out of an answer until it is added here; times become
 * text through isoUtc().
 */
#include "json_views.h"

#include "clock.h"

namespace devserver {

nlohmann::json userJson(const Account &account)
{
    return {
        {"id", account.id},
        {"full_name", account.fullName},
        {"email", account.email},
        {"avatar_url", nullptr},
        {"two_factor_enabled", account.twoFactorEnabled},
        {"created_at", isoUtc(account.createdAt)},
    };
}

nlohmann::json sessionJson(const Session &session, bool current)
{
    return {
        {"id", session.id},
        {"device", session.device},
        {"platform", session.platform},
        {"ip_address", session.ipAddress},
        {"last_seen", isoUtc(session.lastSeen)},
        {"current", current},
    };
}

} // namespace devserver
