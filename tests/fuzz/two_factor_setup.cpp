// The two-factor setup answer: the secret and the provisioning URI.
#include "fuzz_support.h"

#include "core/utils/json.h"
#include "features/profile/data/models/two_factor_setup.h"

// Parses the input as JSON of any kind and reads it as a TwoFactorSetup, where only a value that
// is not an object may be refused.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> value = json::parse(fuzz::bytes(data, size));
    if (!value)
        return 0;
    try {
        const TwoFactorSetup setup = TwoFactorSetup::fromJson(*value);
        (void)setup;
    } catch (const TypeError &) {
        // A list such as [1] may be refused with TypeError; for {} the same exception is a
        // failure.
        if (value->is_object())
            fuzz::fail("every object is a setup: its members are read in their text form");
    }
    return 0;
}
