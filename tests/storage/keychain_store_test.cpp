// The real secure store (QtKeychain over the Secret Service). Runs only inside
// run_with_keyring.sh, which provides a throw-away keyring on a private session bus.

#include "keychain_store.h"

#include "core/storage/token_storage.h"
#include "support/task_wait.h"
#include "support/test_printers.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using test_support::wait;

class KeychainStoreTest : public QObject {
    Q_OBJECT

private:
    // The store's answer, or the failure's text: a failed operation must show up as such.
    static std::optional<QString> readOrFail(KeychainStore &store, const QString &key, QString *failure)
    {
        try {
            return wait(store.read(key));
        } catch (const std::exception &e) {
            *failure = QString::fromUtf8(e.what());
            return std::nullopt;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The wrapper sets a temporary HOME; refuse to run against anyone's real keyring.
        QVERIFY2(qEnvironmentVariable("HOME").contains(QLatin1String("merovane-keyring.")),
                 "run through tests/storage/run_with_keyring.sh under dbus-run-session");
    }

    void writesReadsAndDeletes()
    {
        KeychainStore store;
        const QString key = QStringLiteral("access_token");
        QString failure;

        wait(store.write(key, QStringLiteral("header.payload.signature")));
        QCOMPARE(readOrFail(store, key, &failure), QStringLiteral("header.payload.signature"));
        QCOMPARE(failure, QString());

        wait(store.write(key, QStringLiteral("second")));  // the last write wins
        QCOMPARE(readOrFail(store, key, &failure), QStringLiteral("second"));

        wait(store.remove(key));
        QCOMPARE(readOrFail(store, key, &failure), std::nullopt);
        QCOMPARE(failure, QString());  // absent, not failed
    }

    void readOfAMissingKeyGivesNothing()
    {
        KeychainStore store;
        QString failure;
        QCOMPARE(readOrFail(store, QStringLiteral("never_written"), &failure), std::nullopt);
        QCOMPARE(failure, QString());
    }

    void deletingAMissingKeySucceeds()
    {
        KeychainStore store;
        try {
            wait(store.remove(QStringLiteral("never_written")));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void keepsValuesUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty text") << QString();
        QTest::newRow("accented") << QStringLiteral("Árvíztűrő tükörfúrógép ✓");
        QTest::newRow("JSON") << QStringLiteral(R"({"id":"1","full_name":"Kiss Anna","created_at":null})");
        QTest::newRow("blanks kept") << QStringLiteral("  padded \n");
        // A picked avatar: hundreds of kilobytes of Base64.
        QTest::newRow("large") << QString::fromLatin1(QByteArray(300 * 1024, 'x').toBase64());
    }

    void keepsValuesUnchanged()
    {
        QFETCH(QString, value);
        KeychainStore store;
        const QString key = QStringLiteral("avatar_image");
        wait(store.write(key, value));
        QString failure;
        const std::optional<QString> read = readOrFail(store, key, &failure);
        QCOMPARE(failure, QString());
        QVERIFY(read.has_value());
        QCOMPARE(read->size(), value.size());
        QCOMPARE(*read, value);
        wait(store.remove(key));
    }

    void servicesAreSeparate()
    {
        KeychainStore ours;
        KeychainStore other(QStringLiteral("SomeoneElse"));
        wait(ours.write(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        wait(other.write(QStringLiteral("theme_mode"), QStringLiteral("light")));
        QString failure;
        QCOMPARE(readOrFail(ours, QStringLiteral("theme_mode"), &failure), QStringLiteral("dark"));
        wait(other.remove(QStringLiteral("theme_mode")));
        QCOMPARE(readOrFail(ours, QStringLiteral("theme_mode"), &failure), QStringLiteral("dark"));
        wait(ours.remove(QStringLiteral("theme_mode")));
    }

    void tokenStorageClearKeepsPreferences()
    {
        auto store = std::make_shared<KeychainStore>();
        const auto storage = std::make_shared<TokenStorage>(store);
        wait(storage->saveAccessToken(QStringLiteral("t")));
        wait(storage->saveUser(Json::object({{"id", "1"}})));
        wait(storage->saveAvatar(QStringLiteral("AAAA")));
        wait(storage->saveLocaleCode(QStringLiteral("en")));
        wait(storage->saveThemeMode(QStringLiteral("dark")));
        wait(store->write(QStringLiteral("device_id"), QStringLiteral("00112233445566778899aabbccddeeff")));

        wait(storage->clear());

        QCOMPARE(wait(storage->readAccessToken()), std::nullopt);
        QCOMPARE(wait(storage->readUser()), std::nullopt);
        QCOMPARE(wait(storage->readAvatar()), std::nullopt);
        QCOMPARE(wait(storage->readLocaleCode()), QStringLiteral("en"));
        QCOMPARE(wait(storage->readThemeMode()), QStringLiteral("dark"));
        QString failure;
        QCOMPARE(readOrFail(*store, QStringLiteral("device_id"), &failure),
                 QStringLiteral("00112233445566778899aabbccddeeff"));
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "keychain_store_test.moc"
