#pragma once

// One-time links the server "mails" by printing them to its log: e-mail
// verification, password reset and confirmation of a new address.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devserver {

enum class LinkKind { VerifyEmail, ResetPassword, ConfirmEmailChange };

struct PendingLink {
    LinkKind kind = LinkKind::VerifyEmail;
    std::int64_t accountId = 0;
    std::string value; // the new address for ConfirmEmailChange
    std::int64_t expiresAt = 0;
};

class LinkStore
{
public:
    // Returns the URL-safe token that identifies the link.
    std::string issue(PendingLink link);

    // Removes and returns the link when the token is known, of this kind and not expired.
    std::optional<PendingLink> take(LinkKind kind, const std::string &token, std::int64_t now);

private:
    std::mutex m_mutex;
    std::map<std::string, PendingLink> m_links;
};

} // namespace devserver
