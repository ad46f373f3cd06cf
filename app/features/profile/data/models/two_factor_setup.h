#pragma once

#include "core/utils/json.h"

#include <QString>

// What an authenticator app needs: the key for manual entry and the provisioning URI of the QR code.
class TwoFactorSetup {
public:
    QString secret;
    QString otpauthUri;

    static TwoFactorSetup fromJson(const Json &map);

    bool operator==(const TwoFactorSetup &other) const = default;
};
