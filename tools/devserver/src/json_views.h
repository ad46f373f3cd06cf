#pragma once

// The answer forms of the account records.

#include "account_store.h"
#include "session_store.h"

#include <nlohmann/json.hpp>

namespace devserver {

// {"id", "full_name", "email", "avatar_url": null, "two_factor_enabled", "created_at"}
nlohmann::json userJson(const Account &account);

// {"id", "device", "platform", "ip_address", "last_seen", "current"}
nlohmann::json sessionJson(const Session &session, bool current);

} // namespace devserver
