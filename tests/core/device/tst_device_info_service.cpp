/*
 * Checks how the device payload sent by the app is put together: from device facts, package facts
 * and an identifier kept in a secure store. Fakes for the first two are registered with the global
 * plugin registry before each test, and the store is handed to a new service on each collection.
 * The tests then read the payload's entries, the fakes' call counts and the store's log, so they
 * cover both the result and the reads and writes that led to it. Failing sources, cleaning to
 * printable ASCII and the making of the identifier are covered too.
 */
#include "core/device/device_info_service.h"

#include "core/platform/plugins.h"
#include "support/fake_platform.h"
#include "support/fake_stores.h"
#include "support/await_task.h"
#include "support/test_printers.h"

#include <QRegularExpression>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

// Reads work, writes fail: a new identifier cannot be kept.
class WriteRefusingStore : public MemoryStore {
public:
    // The unreachable co_return makes this function a coroutine, so the error is carried by the
    // task and reaches whoever awaits it, as it would from a real store. Nothing is put into the
    // values, so the failed identifier leaves no trace there.
    QCoro::Task<> write(QString key, QString) override
    {
        log << QStringLiteral("write ") + key;
        throw SecureStoreError("refused");
        co_return;
    }
};

// The order matters: it is compared with the payload's own order, and loops over the first four
// indexes rely on the identifier being last.
const QStringList payloadKeys{QStringLiteral("platform"), QStringLiteral("model"), QStringLiteral("os_version"),
                              QStringLiteral("app_version"), QStringLiteral("device_id")};

// Anchored at both ends, so a longer text that merely contains 32 hex digits does not match;
// uppercase digits fail as well.
const QRegularExpression identifierPattern(QStringLiteral("^[0-9a-f]{32}$"));

// The third and fourth facts end up in one payload entry, joined by a blank: "macOS" and "14.4.1"
// give "macOS 14.4.1".
DeviceFacts macFacts()
{
    return DeviceFacts{QStringLiteral("macos"), QStringLiteral("MacBookPro18,3"), QStringLiteral("macOS"),
                       QStringLiteral("14.4.1")};
}

QStringList keysOf(const DevicePayload &payload)
{
    QStringList keys;
    for (const auto &entry : payload.entries())
        keys << entry.first;
    return keys;
}

// An absent key gives "<missing>", which differs from the "unknown" the service reports, so a
// dropped entry cannot pass for a fallback.
QString valueOf(const DevicePayload &payload, const QString &key)
{
    return payload.value(key).value_or(QStringLiteral("<missing>"));
}

} // namespace

class DeviceInfoServiceTest : public QObject {
    Q_OBJECT

private:
    // Kept here as well as in the registry, so a test can change the facts after registration and
    // read the call counts afterwards.
    std::shared_ptr<FakeDeviceInfo> device;
    std::shared_ptr<FakePackageInfo> package;

    // Each call builds a new service, which stands for a new start of the app: only the store
    // carries anything from one call to the next. The temporary service lives until the end of the
    // full expression, so it outlasts the awaited task.
    static DevicePayload collect(std::shared_ptr<SecureStore> store)
    {
        return awaitTask(std::make_shared<DeviceInfoService>(std::move(store))->collect()).get();
    }

private Q_SLOTS:
    // Runs before each test and each data row, so facts cleared or replaced by one row are whole
    // again for the next.
    void init()
    {
        device = std::make_shared<FakeDeviceInfo>(macFacts());
        package = std::make_shared<FakePackageInfo>(PackageFacts{QStringLiteral("1.2.0"), QStringLiteral("7")});
        plugins::registerDeviceInfo(device);
        plugins::registerPackageInfo(package);
    }

    // The registry is global and would otherwise keep the fakes of the finished test.
    void cleanup() { plugins::reset(); }

    void buildsThePayloadInKeyOrder()
    {
        auto store = std::make_shared<MemoryStore>();
        store->values.insert(QStringLiteral("device_id"), QStringLiteral("00112233445566778899aabbccddeeff"));
        const DevicePayload payload = collect(store);
        QCOMPARE(keysOf(payload), payloadKeys);
        QCOMPARE(valueOf(payload, QStringLiteral("platform")), QStringLiteral("macos"));
        QCOMPARE(valueOf(payload, QStringLiteral("model")), QStringLiteral("MacBookPro18,3"));
        QCOMPARE(valueOf(payload, QStringLiteral("os_version")), QStringLiteral("macOS 14.4.1"));
        // Version and build number joined by a plus sign: "1.2.0" and "7".
        QCOMPARE(valueOf(payload, QStringLiteral("app_version")), QStringLiteral("1.2.0+7"));
        QCOMPARE(valueOf(payload, QStringLiteral("device_id")), QStringLiteral("00112233445566778899aabbccddeeff"));
        QCOMPARE(store->log, QStringList{QStringLiteral("read device_id")});  // a stored one is never rewritten
        QCOMPARE(device->calls, 1);
        QCOMPARE(package->calls, 1);
    }

    void createsTheIdentifierOnceAndKeepsIt()
    {
        auto store = std::make_shared<MemoryStore>();
        const DevicePayload first = collect(store);
        const QString id = valueOf(first, QStringLiteral("device_id"));
        QVERIFY2(identifierPattern.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(store->values.value(QStringLiteral("device_id")), id);

        const DevicePayload second = collect(store);  // the next start
        QCOMPARE(valueOf(second, QStringLiteral("device_id")), id);
        // One write between two reads: the second start finds the identifier and does not store it
        // again.
        QCOMPARE(store->log, (QStringList{QStringLiteral("read device_id"), QStringLiteral("write device_id"),
                                          QStringLiteral("read device_id")}));
    }

    // An empty identifier counts as stored, so no new one is made; only the payload shows it as
    // "unknown".
    void aStoredEmptyIdentifierIsKept()
    {
        auto store = std::make_shared<MemoryStore>();
        store->values.insert(QStringLiteral("device_id"), QString());
        const DevicePayload payload = collect(store);
        QCOMPARE(valueOf(payload, QStringLiteral("device_id")), QStringLiteral("unknown"));
        QCOMPARE(store->values.value(QStringLiteral("device_id")), QString());
        // Needed beside the comparison above, because value() gives an empty string for an absent
        // key too.
        QVERIFY(store->values.contains(QStringLiteral("device_id")));
        QCOMPARE(store->log, QStringList{QStringLiteral("read device_id")});

        DeviceInfoService service(store);
        QCOMPARE(awaitTask(service._deviceId()).get(), QString());  // returned unchanged
    }

    // A store failure must stay with the identifier; the four other entries keep their real
    // values.
    void aRefusingStoreBlanksOnlyTheIdentifier()
    {
        const DevicePayload payload = collect(std::make_shared<RefusingStore>());
        QCOMPARE(keysOf(payload), payloadKeys);
        QCOMPARE(valueOf(payload, QStringLiteral("device_id")), QStringLiteral("unknown"));
        QCOMPARE(valueOf(payload, QStringLiteral("platform")), QStringLiteral("macos"));
        QCOMPARE(valueOf(payload, QStringLiteral("model")), QStringLiteral("MacBookPro18,3"));
        QCOMPARE(valueOf(payload, QStringLiteral("os_version")), QStringLiteral("macOS 14.4.1"));
        QCOMPARE(valueOf(payload, QStringLiteral("app_version")), QStringLiteral("1.2.0+7"));
    }

    void aFailedWriteGivesUnknownForThisRunOnly()
    {
        auto store = std::make_shared<WriteRefusingStore>();
        const DevicePayload payload = collect(store);
        QCOMPARE(valueOf(payload, QStringLiteral("device_id")), QStringLiteral("unknown"));
        // With nothing kept, the next start reads no identifier and tries to create one again.
        QVERIFY(!store->values.contains(QStringLiteral("device_id")));

        // The error passes through _deviceId() itself; it is collect() that turns it into
        // "unknown".
        DeviceInfoService service(store);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, awaitTask(service._deviceId()).get());
    }

    void failingSourcesFallBackOnTheirOwn_data()
    {
        QTest::addColumn<bool>("deviceFails");
        QTest::addColumn<bool>("packageFails");
        QTest::addColumn<QStringList>("expected");  // platform, model, os_version, app_version
        // Losing the device facts costs three entries, losing the package facts only the version,
        // since each source is caught separately.
        QTest::newRow("device facts") << true << false
                                      << QStringList{"unknown", "unknown", "unknown", "1.2.0+7"};
        QTest::newRow("package facts") << false << true
                                       << QStringList{"macos", "MacBookPro18,3", "macOS 14.4.1", "unknown"};
        QTest::newRow("both") << true << true << QStringList{"unknown", "unknown", "unknown", "unknown"};
    }

    void failingSourcesFallBackOnTheirOwn()
    {
        QFETCH(bool, deviceFails);
        QFETCH(bool, packageFails);
        QFETCH(QStringList, expected);
        if (deviceFails)
            device->facts.reset();
        if (packageFails)
            package->facts.reset();
        auto store = std::make_shared<MemoryStore>();
        store->values.insert(QStringLiteral("device_id"), QStringLiteral("ffeeddccbbaa99887766554433221100"));

        const DevicePayload payload = collect(store);
        QCOMPARE(keysOf(payload), payloadKeys);
        // The expected list has no identifier; that is the fifth key and is compared on its own
        // below.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(valueOf(payload, payloadKeys[i]), expected[i]);
        QCOMPARE(valueOf(payload, QStringLiteral("device_id")), QStringLiteral("ffeeddccbbaa99887766554433221100"));
    }

    void unregisteredPlatformServicesGiveUnknown()
    {
        // Undoes the registration made by init(), leaving the service with no platform source at
        // all. The identifier needs only the store, so it is still created.
        plugins::reset();
        const DevicePayload payload = collect(std::make_shared<MemoryStore>());
        QCOMPARE(keysOf(payload), payloadKeys);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(valueOf(payload, payloadKeys[i]), QStringLiteral("unknown"));
        QVERIFY(identifierPattern.match(valueOf(payload, QStringLiteral("device_id"))).hasMatch());
    }

    void cleansReportedFacts()
    {
        // The system version is cleaned after joining: the two CJK characters go, "macOS " remains
        // and is trimmed. Cleaned alone, the version would have become "unknown" and spoilt the
        // entry.
        device->facts = DeviceFacts{QStringLiteral("macos"), QStringLiteral("Mac\u00e9Book\tPro"), QStringLiteral("macOS"),
                                    QStringLiteral("\u65e5\u672c")};
        package->facts = PackageFacts{QStringLiteral(" 1.2.0"), QStringLiteral("7 ")};
        const DevicePayload payload = collect(std::make_shared<RefusingStore>());
        QCOMPARE(valueOf(payload, QStringLiteral("model")), QStringLiteral("MacBookPro"));
        QCOMPARE(valueOf(payload, QStringLiteral("os_version")), QStringLiteral("macOS"));  // "macOS " trimmed
        QCOMPARE(valueOf(payload, QStringLiteral("app_version")), QStringLiteral("1.2.0+7"));
        for (const auto &[key, value] : payload.entries()) {
            // An empty value would pass the character loop below without a single check.
            QVERIFY2(!value.isEmpty(), qPrintable(key));
            for (QChar unit : value)
                QVERIFY2(unit.unicode() >= 32 && unit.unicode() <= 126, qPrintable(key));
        }
    }

    // Characters outside 32 to 126 are dropped, not replaced, then the ends are trimmed, and a
    // text with nothing left becomes "unknown".
    void ascii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "MacBookPro18,3" << "MacBookPro18,3";
        QTest::newRow("accented letters dropped") << QStringLiteral("Caf\u00e9 M\u00fcller") << "Caf Mller";
        QTest::newRow("accented word") << QStringLiteral("\u00e1rv\u00edz\u0171") << "rvz";
        QTest::newRow("only CJK") << QStringLiteral("\u65e5\u672c\u8a9e") << "unknown";
        // One blank survives the dropping, so the test for emptiness has to come after trimming.
        QTest::newRow("non-ASCII around a blank") << QStringLiteral("\u00e9 \u00e9") << "unknown";
        QTest::newRow("empty") << "" << "unknown";
        QTest::newRow("blanks only") << "   " << "unknown";
        QTest::newRow("blanks trimmed") << "  14.4.1 " << "14.4.1";
        QTest::newRow("inner blanks kept") << "a  b" << "a  b";
        QTest::newRow("control characters") << "a\tb\nc\rd\x1f" << "abcd";
        QTest::newRow("control characters at the ends") << "\t x \n" << "x";
        // The literal is split because "b" is a hex digit and would otherwise be read as part of
        // the escape.
        QTest::newRow("delete character") << "a\x7f" "b" << "ab";
        QTest::newRow("printable bounds") << " ~!" << "~!";
        QTest::newRow("no-break space") << QStringLiteral("\u00a0a\u00a0b\u00a0") << "ab";
        QTest::newRow("surrogate pair") << QStringLiteral("x\U0001F600y") << "xy";
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + QStringLiteral("z") << "z";
        QTest::newRow("emoji only") << QStringLiteral("\U0001F600") << "unknown";
    }

    void ascii()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DeviceInfoService::_ascii(text), expected);
    }

    void randomHexIsFreshLowercaseHex()
    {
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            const QString hex = DeviceInfoService::_randomHex();
            QVERIFY2(identifierPattern.match(hex).hasMatch(), qPrintable(hex));
            seen.insert(hex);
        }
        // With 128 random bits a repeat among twenty is practically impossible, so a smaller set
        // means the values are not fresh.
        QCOMPARE(seen.size(), 20);
    }
};

QTEST_GUILESS_MAIN(DeviceInfoServiceTest)
#include "tst_device_info_service.moc"
