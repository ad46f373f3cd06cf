#include "features/auth/data/models/user.h"

#include <QTimeZone>

#include <limits>

namespace {

// Read by hand rather than with a regular expression: the first pattern a run compiles loads and
// runs PCRE2's compiler and JIT, half a megabyte of code resident from then on, for a date.

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// At the end of the text, or before a line break that ends it (as a pattern's "$" is).
bool atEnd(QStringView text, qsizetype i)
{
    return i == text.size() || (i == text.size() - 1 && text[i] == u'\n');
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The fields of an ISO 8601 date-time as a lenient parser reads it: date (dashes optional),
// optional time (after "T" or a blank; colons optional) with an optional fraction of any length,
// an optional blank, optional "Z" or numeric offset. A field that is absent is empty.
struct IsoFields {
    QStringView year, month, day, hour, minute, second, fraction, zone;
};

// The rest after a year that ends at `i`; true when it reads to the end.
bool readAfterYear(QStringView text, qsizetype i, IsoFields &f)
{
    const auto twoDigits = [&](qsizetype at) { return at + 1 < text.size() && isDigit(text[at]) && isDigit(text[at + 1]); };
    const auto skip = [&](QChar c) {
        if (i < text.size() && text[i] == c)
            ++i;
    };
    skip(u'-');
    if (!twoDigits(i))
        return false;
    f.month = text.mid(i, 2);
    i += 2;
    skip(u'-');
    if (!twoDigits(i))
        return false;
    f.day = text.mid(i, 2);
    i += 2;
    if (i == text.size() || (text[i] != u'T' && text[i] != u' '))
        return atEnd(text, i);

    ++i;
    if (!twoDigits(i))
        return false;
    f.hour = text.mid(i, 2);
    i += 2;
    qsizetype at = i;
    if (at < text.size() && text[at] == u':')
        ++at;
    if (twoDigits(at)) {
        f.minute = text.mid(at, 2);
        i = at + 2;
        at = i;
        if (at < text.size() && text[at] == u':')
            ++at;
        if (twoDigits(at)) {
            f.second = text.mid(at, 2);
            i = at + 2;
            if (i + 1 < text.size() && (text[i] == u'.' || text[i] == u',') && isDigit(text[i + 1])) {
                qsizetype end = i + 1;
                while (end < text.size() && isDigit(text[end]))
                    ++end;
                f.fraction = text.mid(i + 1, end - i - 1);
                i = end;
            }
        }
    }
    if (i < text.size() && isBlank(text[i]) && !atEnd(text, i))
        ++i;
    if (i < text.size() && (text[i] == u'Z' || text[i] == u'z')) {
        f.zone = text.mid(i, 1);
        ++i;
    } else if (i < text.size() && (text[i] == u'+' || text[i] == u'-') && twoDigits(i + 1)) {
        qsizetype end = i + 3;
        at = end;
        if (at < text.size() && text[at] == u':')
            ++at;
        if (twoDigits(at))
            end = at + 2;
        f.zone = text.mid(i, end - i);
        i = end;
    }
    return atEnd(text, i);
}

std::optional<IsoFields> readIso(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i + digits < text.size() && isDigit(text[i + digits]))
        ++digits;
    // The year takes four to six digits, as many as leave a date that reads: "20240115" is 2024-01-15.
    for (qsizetype length = qMin<qsizetype>(digits, 6); length >= 4; --length) {
        IsoFields f;
        f.year = text.left(i + length);
        if (readAfterYear(text, i + length, f))
            return f;
    }
    return std::nullopt;
}

// Digits alone are a number, not a date: a time stamp sent as text ("1701011230") would otherwise
// read as the compact date 170101-12-30.
bool isDigitsOnly(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype first = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i > first && atEnd(text, i);
}

std::optional<QDateTime> parseIso(const QString &text)
{
    if (isDigitsOnly(text))
        return std::nullopt;
    const std::optional<IsoFields> m = readIso(text);
    if (!m)
        return std::nullopt;
    const QDate date(m->year.toInt(), m->month.toInt(), m->day.toInt());
    if (!date.isValid())
        return std::nullopt;
    int hour = m->hour.isEmpty() ? 0 : m->hour.toInt();
    const int minute = m->minute.isEmpty() ? 0 : m->minute.toInt();
    const int second = m->second.isEmpty() ? 0 : m->second.toInt();
    if (hour > 24 || minute > 59 || second > 59)
        return std::nullopt;
    int msec = 0;
    if (!m->fraction.isEmpty())
        msec = (m->fraction.toString() + QStringLiteral("000")).left(3).toInt();
    bool nextDay = false;
    if (hour == 24) {  // 24:00 is midnight of the next day
        hour = 0;
        nextDay = true;
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m->zone.toString();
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
    // Split at Unicode white space (a no-break space too), the same set that trimmed() removes.
    QStringList parts;
    qsizetype begin = -1;
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        const bool blank = i == trimmed.size() || trimmed[i].isSpace();
        if (blank && begin >= 0) {
            parts.append(trimmed.mid(begin, i - begin));
            begin = -1;
        } else if (!blank && begin < 0) {
            begin = i;
        }
    }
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
