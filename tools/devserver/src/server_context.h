#pragma once

// Everything the route handlers share. Handlers run on httplib's worker threads;
// each store locks on its own, the rest is fixed before the first request.

#include "account_store.h"
#include "link_store.h"
#include "session_store.h"
#include "token_signer.h"

#include <string>

namespace devserver {

struct ServerContext {
    ServerContext(std::string tokenSecret, std::int64_t tokenLifetimeSeconds)
        : tokens(std::move(tokenSecret), tokenLifetimeSeconds)
    {
    }

    AccountStore accounts;
    SessionStore sessions;
    LinkStore links;
    TokenSigner tokens;
    std::string origin; // "http://127.0.0.1:8787", for links printed to the log
};

} // namespace devserver
