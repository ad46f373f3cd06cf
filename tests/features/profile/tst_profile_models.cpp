/*
 * Checks how JSON from the server turns into ActiveSession and TwoFactorSetup values, without any
 * network. Each table row holds a JSON text and the fields expected from it; the test function of
 * the same name parses the text, calls fromJson() and compares. The rows pin down three things:
 * which key wins when several carry the same value, what stands in for missing or null ones, and
 * which wrong kinds are refused with a TypeError. A new key or fallback in the models needs a row
 * here.
 */
#include "features/profile/data/models/active_session.h"
#include "features/profile/data/models/two_factor_setup.h"

#include <QtTest>

namespace {

// toStdString() encodes the text as UTF-8, which is what JSON requires, so accented letters
// survive.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// The name a session gets when none of the device keys gives one.
const QString unknownDevice = QStringLiteral("Ismeretlen eszk\u00f6z");

} // namespace

class ProfileModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with activeSession() by the _data suffix and runs that function once for
    // each row. The column names must match the QFETCH names there.
    void activeSession_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("ipAddress");
        QTest::addColumn<bool>("isCurrent");

        // An empty object is accepted: every field has a fallback, so a sparse answer still gives
        // a session that can be listed.
        QTest::newRow("nothing") << "{}" << "" << unknownDevice << "unknown" << "-" << false;
        // Null counts as missing, so this row expects the same values as the one above.
        QTest::newRow("all null") << R"({"id":null,"device":null,"platform":null,"ip_address":null,"current":null})"
                                  << "" << unknownDevice << "unknown" << "-" << false;
        // The platform is lower-cased ("macOS" becomes "macos"), while the device name keeps its
        // capitals.
        QTest::newRow("complete") << R"({"id":"s1","device":"MacBook Pro","platform":"macOS","ip_address":"203.0.113.7","current":true})"
                                  << "s1" << "MacBook Pro" << "macos" << "203.0.113.7" << true;
        // A numeric identifier is turned into text, 12 into "12", instead of being refused.
        QTest::newRow("number id") << R"({"id":12})" << "12" << unknownDevice << "unknown" << "-" << false;
        QTest::newRow("session_id") << R"({"session_id":"abc"})" << "abc" << unknownDevice << "unknown" << "-" << false;
        QTest::newRow("id before session_id") << R"({"id":"a","session_id":"b"})" << "a" << unknownDevice << "unknown"
                                              << "-" << false;
        // The model wins over both device_name and user_agent when all three are present.
        QTest::newRow("model") << R"({"model":"iPhone15,2","device_name":"x","user_agent":"y"})" << "" << "iPhone15,2"
                               << "unknown" << "-" << false;
        // The null device is passed over, and device_name is then preferred to user_agent.
        QTest::newRow("device_name") << R"({"device":null,"device_name":"Anna laptopja","user_agent":"y"})" << ""
                                     << "Anna laptopja" << "unknown" << "-" << false;
        QTest::newRow("user_agent") << R"({"user_agent":"Mozilla/5.0"})" << "" << "Mozilla/5.0" << "unknown" << "-"
                                    << false;
        QTest::newRow("device as number") << R"({"device":7})" << "" << "7" << "unknown" << "-" << false;
        QTest::newRow("os, lower-cased") << R"({"os":"Windows"})" << "" << unknownDevice << "windows" << "-" << false;
        // Platform is chosen over os, and the chosen value is lower-cased as well.
        QTest::newRow("platform before os") << R"({"platform":"iOS","os":"Android"})" << "" << unknownDevice << "ios"
                                            << "-" << false;
        QTest::newRow("ip") << R"({"ip":"2001:db8::1"})" << "" << unknownDevice << "unknown" << "2001:db8::1" << false;
        QTest::newRow("ip_address before ip") << R"({"ip_address":"1.1.1.1","ip":"2.2.2.2"})" << "" << unknownDevice
                                              << "unknown" << "1.1.1.1" << false;
        QTest::newRow("is_current") << R"({"is_current":true})" << "" << unknownDevice << "unknown" << "-" << true;
        // Null falls through to is_current and gives true. In the next row false is a real value,
        // so it ends the search and is_current is ignored.
        QTest::newRow("null current, is_current") << R"({"current":null,"is_current":true})" << "" << unknownDevice
                                                  << "unknown" << "-" << true;
        QTest::newRow("current before is_current") << R"({"current":false,"is_current":true})" << "" << unknownDevice
                                                   << "unknown" << "-" << false;
    }

    void activeSession()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        QFETCH(QString, device);
        QFETCH(QString, platform);
        QFETCH(QString, ipAddress);
        QFETCH(bool, isCurrent);
        const ActiveSession session = ActiveSession::fromJson(parse(json));
        QCOMPARE(session.id, id);
        QCOMPARE(session.device, device);
        QCOMPARE(session.platform, platform);
        QCOMPARE(session.ipAddress, ipAddress);
        QCOMPARE(session.isCurrent, isCurrent);
    }

    void activeSessionLastSeen_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("msecs");  // -1: none
        QTest::newRow("none") << "{}" << qint64(-1);
        // The text wins over last_active, whose 1 would give a moment in 1970. 14:07 UTC on that
        // day is 1709647620 seconds after the epoch, times 1000 in milliseconds.
        QTest::newRow("last_seen") << R"({"last_seen":"2024-03-05T14:07:00Z","last_active":1})" << qint64(1709647620000);
        // A number in seconds is scaled up: 1709647620 becomes 1709647620000. The next row gives
        // the same moment in milliseconds, which must not be scaled again.
        QTest::newRow("last_active seconds") << R"({"last_active":1709647620})" << qint64(1709647620000);
        QTest::newRow("updated_at milliseconds") << R"({"last_seen":null,"updated_at":1709647620000})"
                                                 << qint64(1709647620000);
        // Text that is no date leaves the time empty instead of throwing, so one bad value doesn't
        // cost the whole session.
        QTest::newRow("unparsable") << R"({"last_seen":"tegnap"})" << qint64(-1);
    }

    void activeSessionLastSeen()
    {
        QFETCH(QString, json);
        QFETCH(qint64, msecs);
        const ActiveSession session = ActiveSession::fromJson(parse(json));
        // Ties the -1 of the table to an empty optional: a row expects a time exactly when msecs
        // is 0 or more.
        QCOMPARE(session.lastSeen.has_value(), msecs >= 0);
        if (session.lastSeen) {
            QCOMPARE(session.lastSeen->toMSecsSinceEpoch(), msecs);
            // The time is handed over in local time. The comparison above doesn't depend on the
            // machine's zone, because milliseconds since the epoch name the same moment in all of
            // them.
            QCOMPARE(session.lastSeen->timeSpec(), Qt::LocalTime);
        }
    }

    void activeSessionRefusesWrongKinds_data()
    {
        QTest::addColumn<QString>("json");
        // Flags are not converted the way identifiers are: neither the text "true" nor the number
        // 1 passes for a boolean.
        QTest::newRow("current as text") << R"({"current":"true"})";
        QTest::newRow("is_current as number") << R"({"is_current":1})";
        QTest::newRow("not an object") << "[]";
    }

    void activeSessionRefusesWrongKinds()
    {
        QFETCH(QString, json);
        // All the rows are valid JSON, so parse() succeeds and the exception comes from
        // fromJson(). An exception of a type not derived from TypeError fails the test.
        QVERIFY_THROWS_EXCEPTION(TypeError, ActiveSession::fromJson(parse(json)));
    }

    void twoFactorSetup_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("otpauthUri");
        // Put into the JSON texts through %1, so the input and the expected value can't drift
        // apart.
        const QString uri = QStringLiteral("otpauth://totp/Merovane:anna@example.com?secret=JBFHX9CSUMMI2IFV&issuer=Merovane");
        QTest::newRow("secret, otpauth_uri")
            << QStringLiteral(R"({"secret":"JBSWY3DPEHPK3PXP","otpauth_uri":"%1"})").arg(uri) << "JBFHX9CSUMMI2IFV" << uri;
        QTest::newRow("key, uri") << QStringLiteral(R"({"key":"JBSWY3DPEHPK3PXP","uri":"%1"})").arg(uri)
                                  << "JBFHX9CSUMMI2IFV" << uri;
        // With two spellings present, otpauthUri is chosen over uri. The missing secret becomes an
        // empty string.
        QTest::newRow("otpauthUri") << QStringLiteral(R"({"otpauthUri":"%1","uri":"other"})").arg(uri) << "" << uri;
        QTest::newRow("secret before key") << R"({"secret":"A","key":"B"})" << "A" << "";
        // A null secret doesn't block key, just as with the fallbacks of ActiveSession.
        QTest::newRow("null secret, key") << R"({"secret":null,"key":"B"})" << "B" << "";
        // Gives the full order for the link: otpauth_uri, then otpauthUri, then uri.
        QTest::newRow("otpauth_uri first") << R"({"otpauth_uri":"u1","otpauthUri":"u2","uri":"u3"})" << "" << "u1";
        QTest::newRow("number secret") << R"({"secret":123456})" << "123456" << "";
        // Missing keys are no error here, so code that uses the setup has to expect both fields to
        // be empty.
        QTest::newRow("nothing") << "{}" << "" << "";
    }

    void twoFactorSetup()
    {
        QFETCH(QString, json);
        QFETCH(QString, secret);
        QFETCH(QString, otpauthUri);
        const TwoFactorSetup setup = TwoFactorSetup::fromJson(parse(json));
        QCOMPARE(setup.secret, secret);
        QCOMPARE(setup.otpauthUri, otpauthUri);
    }

    void twoFactorSetupRefusesANonObject()
    {
        // The array is valid JSON and even holds a secret, but only an object is accepted.
        QVERIFY_THROWS_EXCEPTION(TypeError, TwoFactorSetup::fromJson(parse(R"(["JBSWY3DPEHPK3PXP"])")));
    }
};

QTEST_GUILESS_MAIN(ProfileModelsTest)
#include "tst_profile_models.moc"
