// The real secure store (QtKeychain over the Secret Service). Runs only inside
// run_with_keyring.sh, which provides a throw-away keyring on a private session bus.

#include "keychain_store.h"

#include "core/storage/token_storage.h"
#include "support/await_task.h"
#include "support/test_printers.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

// The slots share the session's keyring and nothing empties it between them. Those before the last
// remove what they wrote; the last leaves the two preferences and device_id behind, so a slot
// added after it would start with these present.
class KeychainStoreTest : public QObject {
    Q_OBJECT

private:
    // The store's answer, or the failure's text: a failed operation must show up as such.
    static std::optional<QString> readOrFail(KeychainStore &store, const QString &key, QString *failure)
    {
        // get() rethrows what the operation threw, so a refused read lands in the handler.
        try {
            return awaitTask(store.read(key)).get();
        } catch (const std::exception &e) {
            *failure = QString::fromUtf8(e.what());
            // The same nullopt stands for an absent key, so callers must also compare `failure`
            // with an empty string. It is written only here and never cleared: a text from an
            // earlier read stays.
            return std::nullopt;
        }
    }

private Q_SLOTS:
    // When this check fails, QTest runs none of the test slots, so no store is touched.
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

        awaitTask(store.write(key, QStringLiteral("header.payload.signature"))).get();
        QCOMPARE(readOrFail(store, key, &failure), QStringLiteral("header.payload.signature"));
        QCOMPARE(failure, QString());

        awaitTask(store.write(key, QStringLiteral("second"))).get();  // the last write wins
        QCOMPARE(readOrFail(store, key, &failure), QStringLiteral("second"));

        awaitTask(store.remove(key)).get();
        QCOMPARE(readOrFail(store, key, &failure), std::nullopt);
        QCOMPARE(failure, QString());  // absent, not failed
    }

    // QTest's wait, like anything that flushes deferred deletions, runs them as soon as it has
    // handled the events at hand: before the queued call that resumes an operation whose job has
    // just ended. Each operation still answers.
    void answersWhileDeferredDeletionsRunEarly()
    {
        KeychainStore store;
        const QString key = QStringLiteral("auth_user");
        std::optional<QString> value;
        bool done = false;
        // Runs the operation under QTest's wait: true when it answered.
        const auto drive = [&done](QCoro::Task<> operation) {
            // Reset for each of the four runs: a true left by the previous one would end the next
            // wait at once.
            done = false;
            // The lambda captures nothing and takes parameters instead, which are kept in the
            // coroutine's frame. Captures would die with the temporary lambda at the end of this
            // statement, while the coroutine may still be suspended.
            launchTask([](QCoro::Task<> operation, bool *done) -> QCoro::Task<> {
                // An operation that throws skips the line that sets the flag, so it counts as
                // unanswered.
                co_await std::move(operation);
                *done = true;
            }(std::move(operation), &done), "store operation");
            return QTest::qWaitFor([&done] { return done; }, 10000);
        };
        // Turns a read into the plain Task<> that drive takes, handing the result out through
        // `value`. The key is taken by value so that the suspended coroutine owns it; the store
        // and `value` must outlive it.
        const auto read = [](KeychainStore *store, QString key, std::optional<QString> *value) -> QCoro::Task<> {
            *value = co_await store->read(key);
        };

        QVERIFY2(drive(store.write(key, QStringLiteral("{}"))), "write");
        QVERIFY2(drive(read(&store, key, &value)), "read of a stored key");
        QCOMPARE(value, QStringLiteral("{}"));
        QVERIFY2(drive(store.remove(key)), "removal");
        QVERIFY2(drive(read(&store, key, &value)), "read of an absent key");
        // `value` still held {} from the first read, so nullopt shows that the second read really
        // delivered its answer.
        QCOMPARE(value, std::nullopt);
    }

    void readOfAMissingKeyGivesNothing()
    {
        KeychainStore store;
        QString failure;
        QCOMPARE(readOrFail(store, QStringLiteral("never_written"), &failure), std::nullopt);
        QCOMPARE(failure, QString());
    }

    // Removing is repeatable: a key that is not there counts as removed, and an exception from
    // get() fails the test with its text.
    void deletingAMissingKeySucceeds()
    {
        KeychainStore store;
        try {
            awaitTask(store.remove(QStringLiteral("never_written"))).get();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void keepsValuesUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        // An empty value must come back as a stored entry, not as an absent key; the has_value()
        // check below tells the two apart.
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
        awaitTask(store.write(key, value)).get();
        QString failure;
        const std::optional<QString> read = readOrFail(store, key, &failure);
        QCOMPARE(failure, QString());
        // Leaves the slot before the dereferences below when nothing was read.
        QVERIFY(read.has_value());
        // Lengths come first, so a cut-off value shows as two numbers: the large row encodes
        // 307200 bytes into 409600 characters.
        QCOMPARE(read->size(), value.size());
        QCOMPARE(*read, value);
        awaitTask(store.remove(key)).get();
    }

    void servicesAreSeparate()
    {
        KeychainStore ours;
        // The same key is used under two service names. If they shared an entry, "light" would
        // replace "dark" in the first comparison, and the removal through `other` would empty the
        // second.
        KeychainStore other(QStringLiteral("SomeoneElse"));
        awaitTask(ours.write(QStringLiteral("theme_mode"), QStringLiteral("dark"))).get();
        awaitTask(other.write(QStringLiteral("theme_mode"), QStringLiteral("light"))).get();
        QString failure;
        QCOMPARE(readOrFail(ours, QStringLiteral("theme_mode"), &failure), QStringLiteral("dark"));
        awaitTask(other.remove(QStringLiteral("theme_mode"))).get();
        QCOMPARE(readOrFail(ours, QStringLiteral("theme_mode"), &failure), QStringLiteral("dark"));
        awaitTask(ours.remove(QStringLiteral("theme_mode"))).get();
    }

    void tokenStorageClearKeepsPreferences()
    {
        auto store = std::make_shared<KeychainStore>();
        const auto storage = std::make_shared<TokenStorage>(store);
        awaitTask(storage->saveAccessToken(QStringLiteral("t"))).get();
        awaitTask(storage->saveUser(Json::object({{"id", "1"}}))).get();
        awaitTask(storage->saveAvatar(QStringLiteral("AAAA"))).get();
        awaitTask(storage->saveLocaleCode(QStringLiteral("en"))).get();
        awaitTask(storage->saveThemeMode(QStringLiteral("dark"))).get();
        // Written past TokenStorage, straight into the store it wraps: clear() must take out the
        // session's own entries, not everything under the service.
        awaitTask(store->write(QStringLiteral("device_id"), QStringLiteral("00112233445566778899aabbccddeeff"))).get();

        awaitTask(storage->clear()).get();

        QCOMPARE(awaitTask(storage->readAccessToken()).get(), std::nullopt);
        QCOMPARE(awaitTask(storage->readUser()).get(), std::nullopt);
        QCOMPARE(awaitTask(storage->readAvatar()).get(), std::nullopt);
        QCOMPARE(awaitTask(storage->readLocaleCode()).get(), QStringLiteral("en"));
        QCOMPARE(awaitTask(storage->readThemeMode()).get(), QStringLiteral("dark"));
        QString failure;
        QCOMPARE(readOrFail(*store, QStringLiteral("device_id"), &failure),
                 QStringLiteral("00112233445566778899aabbccddeeff"));
    }
};

// A QCoreApplication is enough: the store's operations need an event loop but no window.
QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "keychain_store_test.moc"
