// The session list's body as the HTTP client decodes it: a list, or an object holding one.
#include "fuzz_support.h"

#include "core/network/http_client.h"
#include "features/profile/data/profile_bodies.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bool malformed = false;
    const std::optional<Json> body =
        decodeResponseBody(QByteArrayLiteral("application/json"), fuzz::bytes(data, size), malformed);
    if (malformed)
        return 0;  // the client fails the request before the body is read
    try {
        const QList<ActiveSession> sessions = profile_bodies::sessionsOf(body);
        (void)sessions;
    } catch (const TypeError &) {
    }
    return 0;
}
