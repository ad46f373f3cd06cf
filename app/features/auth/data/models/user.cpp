#include "features/auth/data/models/user.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace {

// ISO 8601 as a lenient parser reads it: date, optional time (with "T" or a blank), optional
// fraction of any length, optional "Z" or numeric offset.
const QRegularExpression &isoPattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));
    return re;
}

// Digits alone are a number, not a date: a time stamp sent as text ("1701011230") would otherwise
// read as the compact date 170101-12-30.
bool isDigitsOnly(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?\d+$)"));
    return re.match(text).hasMatch();
}

std::optional<QDateTime> parseIso(const QString &text)
{
    if (isDigitsOnly(text))
        return std::nullopt;
    const auto m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (hour > 24 || minute > 59 || second > 59)
        return std::nullopt;
    int msec = 0;
    if (!m.captured(7).isEmpty())
        msec = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    bool nextDay = false;
    if (hour == 24) {  // 24:00 is midnight of the next day
        hour = 0;
        nextDay = true;
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    QDateTime result;
    if (zone.isEmpty()) {
        result = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        result = QDateTime(date, time, Qt::UTC).toLocalTime();
    } else {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int offset = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
        result = QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    if (nextDay)
        result = result.addDays(1);
    return result.isValid() ? std::optional(result) : std::nullopt;
}

} // namespace

std::optional<QDateTime> User::_parseDate(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer()) {
        // Values beyond what a date-time holds fail, like the conversion of an out-of-range stamp.
        constexpr qint64 maxMillis = 8'640'000'000'000'000LL;  // 275760 years, as far as date-times go
        qint64 stamp;
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
                throw TypeError("Time stamp out of range");
            stamp = qint64(u);
        } else {
            stamp = value.get<std::int64_t>();
        }
        if (stamp <= 1'000'000'000'000LL) {
            if (stamp < -maxMillis / 1000)
                throw TypeError("Time stamp out of range");
            stamp *= 1000;
        }
        if (stamp > maxMillis || stamp < -maxMillis)
            throw TypeError("Time stamp out of range");
        return QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC).toLocalTime();
    }
    return parseIso(json::textForm(value));
}

User User::fromJson(const Json &map)
{
    json::requireObject(map, "a user");
    User user;
    const Json *email = json::firstPresent(map, {"email"});
    user.email = email ? json::requireString(*email, "email") : QString();
    const Json *id = json::firstPresent(map, {"id", "uuid"});
    user.id = id ? json::textForm(*id) : user.email;
    const Json *name = json::firstPresent(map, {"full_name", "name"});
    user.fullName = name ? json::requireString(*name, "full_name") : QString();
    if (const Json *avatar = json::firstPresent(map, {"avatarUrl", "avatar_url"}))
        user.avatarUrl = json::requireString(*avatar, "avatarUrl");
    const Json *twoFactor = json::firstPresent(map, {"two_factor_enabled", "twoFactorEnabled"});
    user.twoFactorEnabled = twoFactor ? json::requireBool(*twoFactor, "two_factor_enabled") : false;
    if (const Json *created = json::firstPresent(map, {"created_at", "createdAt"}))
        user.createdAt = _parseDate(*created);
    return user;
}

Json User::toJson() const
{
    Json map = Json::object();
    map["id"] = json::toStd(id);
    map["full_name"] = json::toStd(fullName);
    map["email"] = json::toStd(email);
    map["avatarUrl"] = avatarUrl ? Json(json::toStd(*avatarUrl)) : Json(nullptr);
    map["two_factor_enabled"] = twoFactorEnabled;
    map["created_at"] = createdAt
        ? Json(json::toStd(createdAt->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))))
        : Json(nullptr);
    return map;
}

QString User::initials() const
{
    const QString source = fullName.isEmpty() ? email : fullName;
    const QString trimmed = source.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Unicode white space (a no-break space too), the same set that trimmed() removes.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = trimmed.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() == 1)
        return parts.first().left(2).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

QString User::displayName() const
{
    return fullName.isEmpty() ? email : fullName;
}

User User::copyWith(bool enabled) const
{
    User copy = *this;
    copy.twoFactorEnabled = enabled;
    return copy;
}
