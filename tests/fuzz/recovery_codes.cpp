// The answer to enabling two-factor sign-in: its list of recovery codes.
#include "fuzz_support.h"

#include "core/network/http_client.h"
#include "features/profile/data/profile_bodies.h"

// Decodes the input as a JSON response body and reads the recovery codes from it. A TypeError is
// an accepted refusal; another exception type would escape and end the run as a crash.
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
        return 0;
    try {
        const QStringList codes = profile_bodies::recoveryCodesOf(body);
        (void)codes;
    } catch (const TypeError &) {
    }
    return 0;
}
