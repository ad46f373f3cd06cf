/*
 * Reads the key and the provisioning URI, each under several accepted names; a missing one becomes
 * an empty string, not an error.
 */
#include "features/profile/data/models/two_factor_setup.h"

TwoFactorSetup TwoFactorSetup::fromJson(const Json &map)
{
    json::requireObject(map, "a two-factor setup");
    const Json *secret = json::firstPresent(map, {"secret", "key"});
    const Json *uri = json::firstPresent(map, {"otpauth_uri", "otpauthUri", "uri"});
    return TwoFactorSetup{secret ? json::textForm(*secret) : QString(), uri ? json::textForm(*uri) : QString()};
}
