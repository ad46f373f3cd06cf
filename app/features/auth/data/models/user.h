#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The signed-in account as the server describes it. An immutable value.
class User {
public:
    QString id;
    QString fullName;
    QString email;
    std::optional<QString> avatarUrl;
    bool twoFactorEnabled = false;
    std::optional<QDateTime> createdAt;  // local time

    // Lenient about key names; a field of the wrong kind throws TypeError.
    static User fromJson(const Json &map);
    // The cache form: id, full_name, email, avatarUrl, two_factor_enabled, created_at.
    Json toJson() const;

    // One or two upper-case letters for the avatar placeholder, "?" when there is no name.
    QString initials() const;
    // The full name, or the e-mail address when the name is empty.
    QString displayName() const;
    User copyWith(bool twoFactorEnabled) const;

    // A JSON time value as a local date-time: integer seconds or milliseconds since the epoch,
    // or ISO 8601 text. Anything else gives nothing.
    static std::optional<QDateTime> _parseDate(const Json &value);

    bool operator==(const User &other) const = default;
};
