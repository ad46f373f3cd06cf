// The user record from the server's JSON (sign-in, the signed-in user, a changed profile): any
// object is read or refused with TypeError, and what is read survives the cache's round trip.
#include "fuzz_support.h"

#include "core/utils/json.h"
#include "features/auth/data/models/user.h"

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
        const User user = User::fromJson(*value);
        if (user.initials().isEmpty())
            fuzz::fail("initials are never empty");
        if (user.displayName() != (user.fullName.isEmpty() ? user.email : user.fullName))
            fuzz::fail("the display name is the full name, else the e-mail address");
        if (User::fromJson(user.toJson()) != user)
            fuzz::fail("toJson then fromJson gives an equal record");
        if (user.copyWith(!user.twoFactorEnabled).twoFactorEnabled == user.twoFactorEnabled)
            fuzz::fail("copyWith replaces the two-factor flag");
    } catch (const TypeError &) {
        // A field of the wrong kind: refused, as the caller expects.
    }
    return 0;
}
