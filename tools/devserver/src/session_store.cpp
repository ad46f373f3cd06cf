/*
 * Keeps the signed-in sessions in a map keyed by session id, with one mutex around all access to
 * it. create stores a session under a random id, and touch, listFor and the revoke methods work on
 * it until it is erased. Callers get copies, so changing a returned Session leaves the store as it
 * was. touch and revoke treat another account's session just like a missing one.
 */
#include "session_store.h"

#include "crypto.h"
#include "encoding.h"

#include <algorithm>

namespace devserver {

Session SessionStore::create(Session session)
{
    std::lock_guard lock(m_mutex);
    // The lock spans the check and the insert, so two sign-ins cannot settle on the same id.
    // Twelve random bytes give 24 hex characters.
    do {
        session.id = hexEncode(randomBytes(12));
    } while (m_sessions.contains(session.id));
    m_sessions[session.id] = session;
    return session;
}

bool SessionStore::touch(const std::string &sessionId, std::int64_t accountId, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end() || it->second.accountId != accountId)
        return false;
    // Requests may take the lock out of order, so an older now must not move lastSeen back.
    it->second.lastSeen = std::max(it->second.lastSeen, now);
    return true;
}

std::vector<Session> SessionStore::listFor(std::int64_t accountId) const
{
    std::vector<Session> result;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[id, session] : m_sessions) {
            if (session.accountId == accountId)
                result.push_back(session);
        }
    }
    // Sorting works on the copies, after the lock is released. Sessions equal in both times stay
    // in id order, the order of the map.
    std::stable_sort(result.begin(), result.end(), [](const Session &a, const Session &b) {
        if (a.lastSeen != b.lastSeen)
            return a.lastSeen > b.lastSeen;
        return a.createdAt > b.createdAt;
    });
    return result;
}

bool SessionStore::revoke(std::int64_t accountId, const std::string &sessionId)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end() || it->second.accountId != accountId)
        return false;
    m_sessions.erase(it);
    return true;
}

int SessionStore::revokeAllBut(std::int64_t accountId, const std::string &keptSessionId)
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->second.accountId == accountId && it->first != keptSessionId) {
            it = m_sessions.erase(it);
            ++count;
        } else {
            ++it;
        }
    }
    return count;
}

} // namespace devserver
