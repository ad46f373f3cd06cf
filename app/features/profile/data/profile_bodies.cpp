/*
 * Turns decoded answer bodies into lists. Both functions start from an empty array, so a missing
 * body or key gives an empty list, while a value of another kind under the key throws TypeError.
 */
#include "features/profile/data/profile_bodies.h"

QList<ActiveSession> profile_bodies::sessionsOf(const std::optional<Json> &body)
{
    // A bare list, or an object that holds it under "sessions" or "items".
    Json list = Json::array();
    if (body && body->is_array()) {
        list = *body;
    } else if (body && body->is_object()) {
        if (const Json *given = json::firstPresent(*body, {"sessions", "items"}))
            list = *given;
    }
    if (!list.is_array())
        throw TypeError(std::string("Expected a list of sessions, got ") + list.type_name());
    QList<ActiveSession> sessions;
    for (const Json &item : list) {
        // Skips stray items: an array of one object, a null and a number gives one session.
        if (item.is_object())
            sessions.append(ActiveSession::fromJson(item));
    }
    return sessions;
}

QStringList profile_bodies::recoveryCodesOf(const std::optional<Json> &body)
{
    Json codes = Json::array();
    if (body) {
        if (const Json *given = json::firstPresent(*body, {"recovery_codes"}))
            codes = *given;
    }
    if (!codes.is_array())
        throw TypeError(std::string("Expected a list for 'recovery_codes', got ") + codes.type_name());
    QStringList result;
    // No item is skipped here, unlike in sessionsOf(): the result has one entry for each item of
    // the answer.
    for (const Json &item : codes)
        result << json::textForm(item);
    return result;
}
