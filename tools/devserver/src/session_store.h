#pragma once

// Signed-in devices. A session lives from sign-in until it is revoked; a token
// names its session, so revoking the session retires the token with it.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct Session {
    std::string id;
    std::int64_t accountId = 0;
    std::string device;    // human-readable, e.g. "MacBookPro18,3 (macOS 14.4)"
    std::string platform;  // lower case
    std::string deviceId;
    std::string appVersion;
    std::string ipAddress;
    std::int64_t createdAt = 0;
    std::int64_t lastSeen = 0;
};

class SessionStore
{
public:
    // Assigns a fresh random id and returns the stored session.
    Session create(Session session);

    // Marks the session as seen now; false when it is gone or not the account's.
    bool touch(const std::string &sessionId, std::int64_t accountId, std::int64_t now);

    // Newest activity first.
    std::vector<Session> listFor(std::int64_t accountId) const;

    // False when there is no such session of this account.
    bool revoke(std::int64_t accountId, const std::string &sessionId);
    // Returns how many were revoked.
    int revokeAllBut(std::int64_t accountId, const std::string &keptSessionId);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Session> m_sessions;
};

} // namespace devserver
