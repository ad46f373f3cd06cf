// The user record from the server's JSON (sign-in, the signed-in user, a changed profile): any
// object is read or refused with TypeError, and what is read survives the cache's round trip.
// The parse itself gives what the JSON library's own parser gives, within the depth limit.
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
    const QByteArray text = fuzz::bytes(data, size);
    const std::optional<Json> value = json::parse(text);
    const Json library = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
    // With no more brackets than the depth limit allows, a refusal must be the library's too.
    const bool withinDepth = text.count('[') + text.count('{') <= json::kMaxDepth;
    if (value ? *value != library : withinDepth && !library.is_discarded())
        fuzz::fail("the parse agrees with the library's own");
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
