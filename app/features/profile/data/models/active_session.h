#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One signed-in device of the account. An immutable value.
class ActiveSession {
public:
    QString id;
    QString device;
    QString platform;   // lower case
    QString ipAddress;  // "-" when unknown
    std::optional<QDateTime> lastSeen;  // local time
    bool isCurrent = false;

    // Lenient about key names; `current` of another kind than boolean throws TypeError.
    static ActiveSession fromJson(const Json &map);

    bool operator==(const ActiveSession &other) const = default;
};
