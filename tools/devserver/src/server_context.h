#pragma once

// Everything the route handlers share. Handlers run on httplib's worker threads;
// each store locks on its own, the rest is fixed before the first request.

#include "account_store.h"
#include "clock.h"
#include "link_store.h"
#include "session_store.h"
#include "token_signer.h"

#include <memory>
#include <string>

namespace devserver {

struct ServerContext {
    ServerContext(std::string tokenSecret, std::int64_t tokenLifetimeSeconds, std::shared_ptr<const Clock> clock)
        : tokens(std::move(tokenSecret), tokenLifetimeSeconds), clock(std::move(clock))
    {
    }

    // Unix seconds by the server's clock.
    std::int64_t now() const { return clock->nowSeconds(); }

    AccountStore accounts;
    SessionStore sessions;
    LinkStore links;
    TokenSigner tokens;
    std::shared_ptr<const Clock> clock;
    std::string origin; // "http://127.0.0.1:8787", for links printed to the log
};

} // namespace devserver
