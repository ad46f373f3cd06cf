/*
 * Checks how a User is read from JSON, written back for the cache, and turned into initials and a
 * display name. Most tests are table-driven: a slot ending in _data fills the rows, and the slot
 * of the same name runs once per row and fetches the columns by name. initTestCase() fixes the
 * local time zone first, because expectations built with local() and the times written by toJson()
 * depend on it. The date rows go straight to User::_parseDate(), while the round trip joins reader
 * and writer and requires that nothing is lost between them.
 */
#include "features/auth/data/models/user.h"

#include "support/test_printers.h"

#include <QRegularExpression>
#include <QtTest>

// Test columns pass through Qt's meta-type system, so the optional types are declared to it before
// addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// Central European time with its summer rule, written out so that no time-zone database is needed:
// local times differ from UTC, and by a different amount in summer.
constexpr auto kLocalZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// The time defaults to midnight, and the year goes to QDate unchanged, so a negative one such as
// -2024 works too.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The instant depends on the zone set in initTestCase(): 14:07 on 5 March 2024 is 13:07 UTC, while
// 14:07 on 5 July is 12:07 UTC.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// createdAt is a local time, so the expected cache text can show the same clock reading, 14:07,
// without conversion.
User sampleUser()
{
    User user;
    user.id = QStringLiteral("42");
    user.fullName = QStringLiteral("Kiss Anna");
    user.email = QStringLiteral("anna@example.com");
    user.avatarUrl = QStringLiteral("https://cdn.example.com/a.png");
    user.twoFactorEnabled = true;
    user.createdAt = local(2024, 3, 5, 14, 7, 0);
    return user;
}

} // namespace

class UserModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The zone must be set before the first local time is built. In this notation the sign is
        // reversed: CET-1 means one hour ahead of UTC.
        qputenv("TZ", kLocalZone);
        // January lies outside summer time, hence 3600 seconds; July would give 7200. If this
        // fails, Qt Test runs none of the tests, which spares a series of misleading date
        // failures.
        QVERIFY2(local(2024, 1, 1).offsetFromUtc() == 3600, "the local zone of the test is not in force");
    }

    void fromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("avatarUrl");
        QTest::addColumn<bool>("twoFactorEnabled");

        const std::optional<QString> none;
        const QString anna = QStringLiteral("anna@example.com");
        // Without id and uuid the e-mail address serves as the id, so it is expected in both
        // columns.
        QTest::newRow("only email") << R"({"email":"anna@example.com"})" << anna << "" << anna << none << false;
        QTest::newRow("nothing") << "{}" << "" << "" << "" << none << false;
        // A null member counts as missing: texts become empty, the picture stays unset and the
        // flag is false.
        QTest::newRow("all null") << R"({"id":null,"email":null,"full_name":null,"avatarUrl":null,"two_factor_enabled":null,"created_at":null})"
                                  << "" << "" << "" << none << false;
        // A numeric id is accepted and turned into text, 17 into "17" and 17.5 into "17.5". The
        // other text members refuse numbers.
        QTest::newRow("id as number") << R"({"id":17,"email":"anna@example.com"})" << "17" << "" << anna << none << false;
        QTest::newRow("id as fraction") << R"({"id":17.5})" << "17.5" << "" << "" << none << false;
        // The id is looked for in a fixed order: id, then uuid, then email. A null moves on to the
        // next one.
        QTest::newRow("id as text") << R"({"id":"u-17","uuid":"other"})" << "u-17" << "" << "" << none << false;
        QTest::newRow("uuid") << R"({"uuid":"9b2c","email":"anna@example.com"})" << "9b2c" << "" << anna << none << false;
        QTest::newRow("null id, uuid") << R"({"id":null,"uuid":"9b2c"})" << "9b2c" << "" << "" << none << false;
        QTest::newRow("null ids, email") << R"({"id":null,"uuid":null,"email":"anna@example.com"})" << anna << ""
                                         << anna << none << false;
        QTest::newRow("full_name") << R"({"full_name":"Kiss Anna","name":"Anna"})" << "" << "Kiss Anna" << "" << none << false;
        QTest::newRow("name") << R"({"name":"Anna"})" << "" << "Anna" << "" << none << false;
        QTest::newRow("null full_name, name") << R"({"full_name":null,"name":"Anna"})" << "" << "Anna" << "" << none << false;
        // A number is the wrong kind for name, yet this row must not throw: once full_name gives a
        // value, name is not looked at.
        QTest::newRow("name not consulted") << R"({"full_name":"Anna","name":5})" << "" << "Anna" << "" << none << false;
        QTest::newRow("name kept as given") << R"({"full_name":"  Anna "})" << "" << "  Anna " << "" << none << false;
        // Here the camel-case key wins over the snake-case one; for the two-factor flag below it
        // is the other way round.
        QTest::newRow("avatarUrl") << R"({"avatarUrl":"https://a/1.png","avatar_url":"https://a/2.png"})" << "" << ""
                                   << "" << std::optional(QStringLiteral("https://a/1.png")) << false;
        QTest::newRow("avatar_url") << R"({"avatar_url":"https://a/2.png"})" << "" << "" << ""
                                    << std::optional(QStringLiteral("https://a/2.png")) << false;
        QTest::newRow("null avatarUrl, avatar_url") << R"({"avatarUrl":null,"avatar_url":"https://a/2.png"})" << ""
                                                    << "" << "" << std::optional(QStringLiteral("https://a/2.png")) << false;
        // An empty text is still a value, so the optional is set and holds an empty string, unlike
        // the null case.
        QTest::newRow("empty avatar text") << R"({"avatarUrl":""})" << "" << "" << "" << std::optional(QString()) << false;
        QTest::newRow("two_factor_enabled") << R"({"two_factor_enabled":true,"twoFactorEnabled":false})" << "" << ""
                                            << "" << none << true;
        QTest::newRow("twoFactorEnabled") << R"({"twoFactorEnabled":true})" << "" << "" << "" << none << true;
        QTest::newRow("null two_factor_enabled") << R"({"two_factor_enabled":null,"twoFactorEnabled":true})" << ""
                                                 << "" << "" << none << true;
        QTest::newRow("unknown members ignored") << R"({"email":"anna@example.com","role":"admin","extra":[1,2]})"
                                                 << anna << "" << anna << none << false;
    }

    void fromJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        QFETCH(QString, fullName);
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, avatarUrl);
        QFETCH(bool, twoFactorEnabled);

        const User user = User::fromJson(parse(json));
        QCOMPARE(user.id, id);
        QCOMPARE(user.fullName, fullName);
        QCOMPARE(user.email, email);
        QCOMPARE(user.avatarUrl, avatarUrl);
        QCOMPARE(user.twoFactorEnabled, twoFactorEnabled);
    }

    void fromJsonRefusesWrongKinds_data()
    {
        QTest::addColumn<QString>("json");
        // Null passes as missing, but a value of another kind is an error. Nothing is converted:
        // neither the text "true" nor the number 1 will do for the flag.
        QTest::newRow("email as number") << R"({"email":42})";
        QTest::newRow("email as object") << R"({"email":{"a":1}})";
        QTest::newRow("full_name as number") << R"({"full_name":1})";
        QTest::newRow("name as boolean") << R"({"name":false})";
        QTest::newRow("avatarUrl as number") << R"({"avatarUrl":5})";
        QTest::newRow("avatar_url as object") << R"({"avatar_url":{}})";
        QTest::newRow("two_factor_enabled as text") << R"({"two_factor_enabled":"true"})";
        QTest::newRow("twoFactorEnabled as number") << R"({"twoFactorEnabled":1})";
        // An array is refused as a whole, even though its one element would be a valid user.
        QTest::newRow("not an object") << R"([{"email":"anna@example.com"}])";
    }

    void fromJsonRefusesWrongKinds()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(TypeError, User::fromJson(parse(json)));
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const std::optional<QDateTime> none;
        // A row value must have exactly the column's type, so a plain QDateTime is wrapped in an
        // optional first.
        const auto at = [](const QDateTime &t) { return std::optional(t); };

        QTest::newRow("null") << "null" << none;
        // The size of a number decides its unit: up to 1000000000000 it counts seconds, above that
        // milliseconds. Both this row and the next one therefore mean 22:13:20 UTC on 14 November
        // 2023.
        QTest::newRow("seconds") << "1700000000" << at(utc(2023, 11, 14, 22, 13, 20));
        QTest::newRow("milliseconds") << "1700000000000" << at(utc(2023, 11, 14, 22, 13, 20));
        QTest::newRow("milliseconds with a remainder") << "1700000000123" << at(utc(2023, 11, 14, 22, 13, 20, 123));
        // Zero is a real instant, the start of 1970, and must not be taken for a missing date.
        QTest::newRow("zero") << "0" << at(utc(1970, 1, 1));
        QTest::newRow("negative seconds") << "-86400" << at(utc(1969, 12, 31));
        // The boundary itself still counts in seconds: a thousand times later, far in the future.
        QTest::newRow("boundary") << "1000000000000"
                                  << at(QDateTime::fromMSecsSinceEpoch(1'000'000'000'000'000LL, Qt::UTC));
        // One more than the boundary switches to milliseconds: 1000000000 seconds and 1 ms after
        // 1970 falls in September 2001.
        QTest::newRow("just above the boundary") << "1000000000001" << at(utc(2001, 9, 9, 1, 46, 40, 1));
        // 8640000000000000 ms are 100 million days after the start of 1970, the largest stamp
        // accepted; one more throws, as a later test shows.
        QTest::newRow("latest instant") << "8640000000000000"
                                        << at(QDateTime::fromMSecsSinceEpoch(8'640'000'000'000'000LL, Qt::UTC));
        QTest::newRow("ISO with Z") << R"("2024-03-05T14:07:00Z")" << at(utc(2024, 3, 5, 14, 7));
        QTest::newRow("ISO with lower-case z") << R"("2024-03-05T14:07:00z")" << at(utc(2024, 3, 5, 14, 7));
        // The offset is taken off to reach UTC: 14:07 at +02:00 is 12:07, and 14:07 at -05:30 is
        // 19:37.
        QTest::newRow("ISO with offset") << R"("2024-03-05T14:07:00+02:00")" << at(utc(2024, 3, 5, 12, 7));
        QTest::newRow("ISO with negative offset") << R"("2024-03-05T14:07:00-0530")" << at(utc(2024, 3, 5, 19, 37));
        // A text without a zone is read as local time. The summer row repeats this with the other
        // offset, so a fixed one-hour shift would fail.
        QTest::newRow("ISO without zone") << R"("2024-03-05T14:07:00")" << at(local(2024, 3, 5, 14, 7));
        QTest::newRow("ISO without zone, summer") << R"("2024-07-05T14:07:00")" << at(local(2024, 7, 5, 14, 7));
        // Fractions are brought to milliseconds: .123456 is cut to 123, and .5 means 500, not 5.
        QTest::newRow("ISO with fraction") << R"("2024-03-05T14:07:00.123456Z")" << at(utc(2024, 3, 5, 14, 7, 0, 123));
        QTest::newRow("ISO with short fraction") << R"("2024-03-05T14:07:00.5")" << at(local(2024, 3, 5, 14, 7, 0, 500));
        QTest::newRow("ISO with a blank") << R"("2024-03-05 14:07:00Z")" << at(utc(2024, 3, 5, 14, 7));
        QTest::newRow("ISO date only") << R"("2024-03-05")" << at(local(2024, 3, 5));
        QTest::newRow("ISO without seconds") << R"("2024-03-05T14:07Z")" << at(utc(2024, 3, 5, 14, 7));
        QTest::newRow("seconds in quotes") << R"("1700000000")" << none;
        QTest::newRow("milliseconds in quotes") << R"("1700000000000")" << none;
        // Digits alone are never a date, even where they would spell one in compact form.
        QTest::newRow("seconds in quotes, a compact date") << R"("1701011230")" << none;
        QTest::newRow("compact date alone") << R"("20240305")" << none;
        QTest::newRow("signed digits in quotes") << R"("+1701011230")" << none;
        // The T and the Z make this more than bare digits, so the compact form is accepted here,
        // while "20240305" above is not.
        QTest::newRow("compact date and time") << R"("20240305T140700Z")" << at(utc(2024, 3, 5, 14, 7));
        // Only whole JSON numbers count as stamps; a number written with a decimal point yields no
        // date, even when its fraction is zero.
        QTest::newRow("fractional number") << "1700000000.5" << none;
        QTest::newRow("whole fractional number") << "1700000000.0" << none;
        QTest::newRow("empty text") << R"("")" << none;
        QTest::newRow("words") << R"("yesterday")" << none;
        // Out-of-range parts give no date; they do not roll over into the next year or hour.
        QTest::newRow("month 13") << R"("2024-13-05T14:07:00Z")" << none;
        QTest::newRow("minute 60") << R"("2024-03-05T14:60:00Z")" << none;
        QTest::newRow("boolean") << "true" << none;
        QTest::newRow("object") << R"({"t":1})" << none;
    }

    void parseDate()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<QDateTime>, expected);
        const std::optional<QDateTime> parsed = User::_parseDate(parse(json));
        // Presence is compared first, so past the early return both optionals are known to hold a
        // value.
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (!parsed)
            return;
        QVERIFY(parsed->isValid());
        // Rows may expect a UTC value while the parser returns local time, so the instants are
        // compared and the zone is checked on its own.
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);  // always handed out in the local zone
    }

    // The edges of the ISO reader, each checked against the lenient pattern it reads as (digits
    // alone are refused first): dashes and colons optional one by one, a blank before the zone, a
    // line break ending the text as "$" allows it, only ASCII digits and blanks.
    void isoTextAsTheLenientPatternReadsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const std::optional<QDateTime> none;
        const auto at = [](const QDateTime &t) { return std::optional(t); };

        // "$" matches before one final line break, so a single one is tolerated after a bare date
        // and a second one is not.
        QTest::newRow("ends with a line break") << "2024-03-05\n" << at(local(2024, 3, 5));
        QTest::newRow("two line breaks") << "2024-03-05\n\n" << none;
        QTest::newRow("carriage return, line break") << "2024-03-05\r\n" << none;
        QTest::newRow("time, line break") << "2024-03-05T14:07Z\n" << at(utc(2024, 3, 5, 14, 7));
        // After a time two line breaks do pass: the first is taken as the optional blank before
        // the zone, the second as the one "$" allows.
        QTest::newRow("time, two line breaks") << "2024-03-05T14:07\n\n" << at(local(2024, 3, 5, 14, 7));
        QTest::newRow("time, blank, line break") << "2024-03-05T14:07 \n" << at(local(2024, 3, 5, 14, 7));
        QTest::newRow("time, trailing blank") << "2024-03-05T14:07 " << at(local(2024, 3, 5, 14, 7));
        QTest::newRow("time, two trailing blanks") << "2024-03-05T14:07  " << none;
        QTest::newRow("blank before Z") << "2024-03-05T14:07:00 Z" << at(utc(2024, 3, 5, 14, 7));
        QTest::newRow("tab before offset") << "2024-03-05T14:07:00\t+01:00" << at(utc(2024, 3, 5, 13, 7));
        QTest::newRow("vertical tab before Z") << "2024-03-05T14:07\vZ" << at(utc(2024, 3, 5, 14, 7));
        QTest::newRow("two blanks before Z") << "2024-03-05T14:07:00  Z" << none;
        QTest::newRow("no-break space before Z") << QStringLiteral("2024-03-05T14:07\u00a0Z") << none;
        // After a bare date a blank can only introduce an hour, so with no digits behind it the
        // text is refused.
        QTest::newRow("date, trailing blank") << "2024-03-05 " << none;
        QTest::newRow("date, T alone") << "2024-03-05T" << none;
        QTest::newRow("lower-case t") << "2024-03-05t14:07Z" << none;
        QTest::newRow("leading blank") << " 2024-03-05" << none;
        QTest::newRow("zone without a time") << "2024-03-05Z" << none;
        QTest::newRow("hour only") << "2024-03-05T14" << at(local(2024, 3, 5, 14));
        QTest::newRow("hour and offset") << "2024-03-05T14+02:00" << at(utc(2024, 3, 5, 12));
        // Each separator is optional by itself, so "1407:00" reads as 14:07:00. A colon that is
        // present must be followed by two digits.
        QTest::newRow("colons mixed") << "2024-03-05T1407:00" << at(local(2024, 3, 5, 14, 7));
        QTest::newRow("colon, then nothing") << "2024-03-05T14:07:" << none;
        QTest::newRow("one minute digit") << "2024-03-05T14:7" << none;
        QTest::newRow("point without digits") << "2024-03-05T14:07:00." << none;
        QTest::newRow("comma fraction") << "2024-03-05T14:07:00,25Z" << at(utc(2024, 3, 5, 14, 7, 0, 250));
        // A fraction may only follow seconds; after minutes alone it is refused.
        QTest::newRow("fraction without seconds") << "2024-03-05T14:07.5" << none;
        QTest::newRow("offset in hours") << "2024-03-05T14:07:00-02" << at(utc(2024, 3, 5, 16, 7));
        QTest::newRow("offset of one digit") << "2024-03-05T14:07:00+2" << none;
        QTest::newRow("offset, colon, nothing") << "2024-03-05T14:07:00+02:" << none;
        // An offset has two or four digits. With three, the last one is left over and nothing
        // matches it.
        QTest::newRow("offset of three digits") << "2024-03-05T14:07:00+023" << none;
        QTest::newRow("two zones") << "2024-03-05T14:07:00ZZ" << none;
        // Hour 24 is the one value past 23 expected to work here: it means midnight at the end of
        // the day, so the date moves on to 6 March.
        QTest::newRow("midnight at 24") << "2024-03-05T24:00Z" << at(utc(2024, 3, 6));
        QTest::newRow("one dash") << "2024-0305" << at(local(2024, 3, 5));
        QTest::newRow("the other dash") << "202403-05" << at(local(2024, 3, 5));
        QTest::newRow("compact, minutes") << "20240305T1407" << at(local(2024, 3, 5, 14, 7));
        // The year takes four to six digits, and leading zeros do not change it: 002024 is 2024.
        QTest::newRow("six-digit year") << "002024-03-05" << at(local(2024, 3, 5));
        QTest::newRow("five-digit year") << "12345-03-05" << at(local(12345, 3, 5));
        QTest::newRow("seven-digit year") << "0002024-03-05" << none;
        QTest::newRow("three-digit year") << "202-03-05" << none;
        QTest::newRow("plus sign") << "+2024-03-05T00:00Z" << at(utc(2024, 3, 5));
        QTest::newRow("minus sign") << "-2024-03-05T00:00Z" << at(utc(-2024, 3, 5));
        QTest::newRow("two signs") << "+-2024-03-05" << none;
        // The digits-only refusal also tolerates a final line break, so adding one does not turn
        // signed digits into a date.
        QTest::newRow("signed digits, line break") << "+20240305\n" << none;
        QTest::newRow("full-width digits") << QStringLiteral("\uff12\uff10\uff12\uff14-03-05") << none;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("2024-03-\u0660\u0665") << none;
    }

    void isoTextAsTheLenientPatternReadsIt()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QDateTime>, expected);
        // The reference: what the reader is meant to accept, written as a pattern.
        static const QRegularExpression iso(QStringLiteral(
            R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));
        // With every dash optional, plain digits such as "20240305" fit the ISO pattern as well,
        // so they need this separate exclusion.
        static const QRegularExpression digitsOnly(QStringLiteral(R"(^[+-]?\d+$)"));
        // This checks the table itself: a row may expect a date exactly when the pattern accepts
        // its text. Texts of the right shape with impossible values, such as month 13, would fail
        // here and belong in parseDate_data().
        QCOMPARE(iso.match(text).hasMatch() && !digitsOnly.match(text).hasMatch(), expected.has_value());

        // The column holds raw text, not JSON, so it is wrapped as a JSON string directly; line
        // breaks and tabs need no escaping.
        const std::optional<QDateTime> parsed = User::_parseDate(Json(text.toStdString()));
        QCOMPARE(parsed, expected);
    }

    void parseDateRefusesStampsBeyondDateTimes_data()
    {
        QTest::addColumn<QString>("json");
        // Stamps outside the range throw, whereas unreadable dates merely yield none. The rows
        // cover one step past the limit and the ends of the 64-bit integers.
        QTest::newRow("one past the latest") << "8640000000000001";
        QTest::newRow("largest signed") << "9223372036854775807";
        QTest::newRow("largest unsigned") << "18446744073709551615";
        QTest::newRow("smallest signed") << "-9223372036854775808";
        // Negative numbers are below the boundary and so count seconds: times 1000 this is
        // -8640000000001000 ms, one second before the earliest instant.
        QTest::newRow("far past in seconds") << "-8640000000001";
    }

    void parseDateRefusesStampsBeyondDateTimes()
    {
        QFETCH(QString, json);
        // Any std::exception is accepted, one from parse() included, so the rows must stay
        // well-formed JSON for the check to mean something.
        QVERIFY_THROWS_EXCEPTION(std::exception, User::_parseDate(parse(json)));
    }

    void createdAtKeys_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const auto at = [](const QDateTime &t) { return std::optional(t); };
        // The two keys hold different dates, so the result shows which was read: created_at first,
        // createdAt only when it is null or missing.
        QTest::newRow("created_at") << R"({"created_at":1700000000,"createdAt":"2020-01-01T00:00:00Z"})"
                                    << at(utc(2023, 11, 14, 22, 13, 20));
        QTest::newRow("createdAt") << R"({"createdAt":"2020-01-01T00:00:00Z"})" << at(utc(2020, 1, 1));
        QTest::newRow("null created_at") << R"({"created_at":null,"createdAt":1700000000000})"
                                         << at(utc(2023, 11, 14, 22, 13, 20));
        // Text that is no date leaves createdAt unset; the rest of the user is still read.
        QTest::newRow("unparsable") << R"({"created_at":"soon"})" << std::optional<QDateTime>();
        QTest::newRow("missing") << "{}" << std::optional<QDateTime>();
    }

    void createdAtKeys()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<QDateTime>, expected);
        const User user = User::fromJson(parse(json));
        QCOMPARE(user.createdAt.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(user.createdAt->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
    }

    void toJsonWritesTheCacheForm()
    {
        // Comparing the whole text fixes the order of the members, their spelling and the time
        // format with three millisecond digits and no zone. The keys written are the ones
        // fromJson() tries first.
        QCOMPARE(QString::fromStdString(sampleUser().toJson().dump()),
                 QStringLiteral(R"({"id":"42","full_name":"Kiss Anna","email":"anna@example.com",)"
                                R"("avatarUrl":"https://cdn.example.com/a.png","two_factor_enabled":true,)"
                                R"("created_at":"2024-03-05T14:07:00.000"})"));

        // Unset optionals are written as null rather than left out, so the cache form has the same
        // members for every user.
        User bare;
        bare.id = QStringLiteral("1");
        QCOMPARE(QString::fromStdString(bare.toJson().dump()),
                 QStringLiteral(R"({"id":"1","full_name":"","email":"","avatarUrl":null,)"
                                R"("two_factor_enabled":false,"created_at":null})"));
    }

    void toJsonWritesLocalTime_data()
    {
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QString>("expected");
        // Winter adds one hour to UTC and summer two, so 13:07 in March and 12:07 in July both
        // become 14:07.
        QTest::newRow("from UTC, winter") << utc(2024, 3, 5, 13, 7) << "2024-03-05T14:07:00.000";
        QTest::newRow("from UTC, summer") << utc(2024, 7, 5, 12, 7, 1, 9) << "2024-07-05T14:07:01.009";
        // The shift can change the date and even the year: 23:30 UTC on 31 December is 00:30 on 1
        // January. The row above shows padding, with 9 ms written as 009.
        QTest::newRow("across midnight") << utc(2023, 12, 31, 23, 30) << "2024-01-01T00:30:00.000";
        QTest::newRow("local") << local(2024, 3, 5, 9, 5, 3, 250) << "2024-03-05T09:05:03.250";
    }

    void toJsonWritesLocalTime()
    {
        QFETCH(QDateTime, createdAt);
        QFETCH(QString, expected);
        User user = sampleUser();
        user.createdAt = createdAt;
        QCOMPARE(QString::fromStdString(user.toJson()["created_at"].get<std::string>()), expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("json");
        // The input uses the alternative keys and a numeric id, so the first reading already
        // normalizes it; the second must reproduce that result, not the input.
        QTest::newRow("complete") << R"({"id":42,"full_name":"Kiss Anna","email":"anna@example.com",)"
                                     R"("avatar_url":"https://a/1.png","twoFactorEnabled":true,"createdAt":"2024-03-05T13:07:00.125Z"})";
        QTest::newRow("no picture, no date") << R"({"email":"anna@example.com"})";
        // This stamp is 12:07:01 UTC on 5 July 2024, cached as 14:07:01 without a zone. It comes
        // back right only if reading applies the summer offset too.
        QTest::newRow("summer time") << R"({"id":"7","created_at":1720181221})";
        QTest::newRow("empty everything") << "{}";
        QTest::newRow("accented name") << R"({"id":"1","name":"Ő Ű Mária"})";
    }

    void roundTrip()
    {
        QFETCH(QString, json);
        const User user = User::fromJson(parse(json));
        // This pass hands over the Json value itself; the last check also goes through dumping and
        // parsing the text.
        const User again = User::fromJson(user.toJson());
        QCOMPARE(again.id, user.id);
        QCOMPARE(again.fullName, user.fullName);
        QCOMPARE(again.email, user.email);
        QCOMPARE(again.avatarUrl, user.avatarUrl);
        QCOMPARE(again.twoFactorEnabled, user.twoFactorEnabled);
        QCOMPARE(again.createdAt, user.createdAt);
        QVERIFY(again == user);
        // Through the text the cache really holds.
        QVERIFY(User::fromJson(Json::parse(user.toJson().dump())) == user);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        // A single word gives its first two letters; several words give the first letters of the
        // first and the last, so "Kiss Anna Mária" becomes KM.
        QTest::newRow("one name") << "anna" << "" << "AN";
        QTest::newRow("three names") << QStringLiteral("Kiss Anna Mária") << "" << "KM";
        QTest::newRow("two names") << "kiss anna" << "x@y.hu" << "KA";
        QTest::newRow("one letter") << "a" << "" << "A";
        QTest::newRow("accented") << QStringLiteral("éva") << "" << QStringLiteral("ÉV");
        QTest::newRow("blanks around and between") << "  kiss \t  anna  " << "" << "KA";
        QTest::newRow("line break between") << "kiss\nanna" << "" << "KA";
        QTest::newRow("no-break space between") << QStringLiteral("kiss\u00a0anna") << "" << "KA";
        QTest::newRow("ideographic space between") << QStringLiteral("kiss\u3000anna") << "" << "KA";
        // A format character inside Mongolian words, no blank (trimmed() keeps it too); alone it
        // once split into no part at all.
        QTest::newRow("Mongolian vowel separator") << QStringLiteral("kiss\u180eanna") << "" << "KI";
        QTest::newRow("only a Mongolian vowel separator") << QStringLiteral("\u180e") << "" << QStringLiteral("\u180e");
        // The e-mail address steps in only for an empty name. A name of blanks is not empty but
        // has no letters, so the result is "?".
        QTest::newRow("blank name, e-mail set") << "   " << "anna@example.com" << "?";
        QTest::newRow("e-mail fallback") << "" << "anna@example.com" << "AN";
        QTest::newRow("nothing") << "" << "" << "?";
        QTest::newRow("blank e-mail") << "" << " " << "?";
    }

    void initials()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        User user;
        user.fullName = fullName;
        user.email = email;
        QCOMPARE(user.initials(), expected);
    }

    // Every character trimmed() takes for white space separates names, beyond the few above.
    void initialsSplitAtEveryBlank()
    {
        // Runs through all Unicode code points, so the test follows whatever Qt counts as white
        // space. A character that failed to separate would leave one word and give "KI" instead of
        // "KA"; the message then shows its code in hexadecimal.
        for (char32_t c = 0; c <= 0x10ffff; ++c) {
            if (!QChar::isSpace(c))
                continue;
            User user;
            user.fullName = QStringLiteral("kiss") + QString::fromUcs4(&c, 1) + QStringLiteral("anna");
            QVERIFY2(user.initials() == QStringLiteral("KA"), qPrintable(QString::number(c, 16)));
        }
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << "Kiss Anna" << "anna@example.com" << "Kiss Anna";
        QTest::newRow("no name") << "" << "anna@example.com" << "anna@example.com";
        // Only an empty name falls back to the e-mail address. Blanks are returned untouched,
        // whereas initials() answers "?" for the same name.
        QTest::newRow("blank name kept") << "   " << "anna@example.com" << "   ";
        QTest::newRow("nothing") << "" << "" << "";
    }

    void displayName()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        User user;
        user.fullName = fullName;
        user.email = email;
        QCOMPARE(user.displayName(), expected);
    }

    void copyWithReplacesOnlyTwoFactor()
    {
        const User user = sampleUser();
        const User off = user.copyWith(false);
        QCOMPARE(off.twoFactorEnabled, false);
        // The source object must keep its own flag, since copyWith() returns a changed copy.
        QCOMPARE(user.twoFactorEnabled, true);
        User expected = user;
        expected.twoFactorEnabled = false;
        // Comparing whole users against a copy changed by hand shows that the other members were
        // carried over.
        QVERIFY(off == expected);
        QVERIFY(off.copyWith(true) == user);
    }
};

// The model needs no widgets, so this runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(UserModelTest)
#include "tst_user_model.moc"
