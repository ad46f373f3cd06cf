/*
 * Builds a session from one JSON object, accepting several key names for a field and falling back
 * to a fixed text, no date or false where none is present.
 */
#include "features/profile/data/models/active_session.h"

#include "features/auth/data/models/user.h"

ActiveSession ActiveSession::fromJson(const Json &map)
{
    json::requireObject(map, "a session");
    const auto text = [&](std::initializer_list<const char *> keys, const QString &fallback) {
        const Json *value = json::firstPresent(map, keys);
        return value ? json::textForm(*value) : fallback;
    };
    ActiveSession session;
    session.id = text({"id", "session_id"}, QString());
    session.device = text({"device", "model", "device_name", "user_agent"}, QStringLiteral("Ismeretlen eszköz"));
    // Lowered after the fallback is chosen, so "iOS" becomes "ios" and later comparisons need no
    // case handling.
    session.platform = text({"platform", "os"}, QStringLiteral("unknown")).toLower();
    session.ipAddress = text({"ip_address", "ip"}, QStringLiteral("-"));
    if (const Json *seen = json::firstPresent(map, {"last_seen", "last_active", "updated_at"}))
        session.lastSeen = User::_parseDate(*seen);
    const Json *current = json::firstPresent(map, {"current", "is_current"});
    // Without a flag the session counts as another device, not as this one.
    session.isCurrent = current ? json::requireBool(*current, "current") : false;
    return session;
}
