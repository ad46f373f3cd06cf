// One signed-in device from the session list's JSON.
#include "fuzz_support.h"

#include "core/utils/json.h"
#include "features/profile/data/models/active_session.h"

// Parses the input as JSON and reads objects as an ActiveSession, then checks two normalised
// fields. A TypeError counts as a proper refusal, so the checks apply only to records that were
// accepted.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> value = json::parse(fuzz::bytes(data, size));
    if (!value || !value->is_object())
        return 0;
    try {
        const ActiveSession session = ActiveSession::fromJson(*value);
        if (session.platform != session.platform.toLower())
            fuzz::fail("the platform is lower case");
        // An empty device name is accepted only if firstPresent finds one of these keys in the
        // record.
        if (session.device.isEmpty() && !json::firstPresent(*value, {"device", "model", "device_name", "user_agent"}))
            fuzz::fail("a session without device keys has the fall-back device name");
    } catch (const TypeError &) {
    }
    return 0;
}
