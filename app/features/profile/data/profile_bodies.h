#pragma once

#include "core/utils/json.h"
#include "features/profile/data/models/active_session.h"

#include <QList>
#include <QStringList>

#include <optional>

// The answer bodies of the profile's calls that are more than one record: the session list and
// the recovery codes of enabling two-factor sign-in (decoded JSON, or nothing for an empty body).
// A body of the wrong shape throws TypeError.
namespace profile_bodies {
QList<ActiveSession> sessionsOf(const std::optional<Json> &body);
QStringList recoveryCodesOf(const std::optional<Json> &body);
} // namespace profile_bodies
