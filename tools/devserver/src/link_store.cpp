/*
 * Holds pending links in memory under random tokens, with one mutex around the map; issue() adds
 * an entry and take() gives it out at most once.
 */
#include "link_store.h"

#include "crypto.h"
#include "encoding.h"

namespace devserver {

std::string LinkStore::issue(PendingLink link)
{
    const std::string token = base64UrlEncode(randomBytes(24));
    std::lock_guard lock(m_mutex);
    m_links[token] = std::move(link);
    return token;
}

std::optional<PendingLink> LinkStore::take(LinkKind kind, const std::string &token, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_links.find(token);
    if (it == m_links.end() || it->second.kind != kind)
        return std::nullopt;
    // Copied first because erase() invalidates the iterator. An expired link is erased too, while
    // a wrong kind leaves it stored.
    PendingLink link = it->second;
    m_links.erase(it);
    if (now > link.expiresAt)
        return std::nullopt;
    return link;
}

} // namespace devserver
