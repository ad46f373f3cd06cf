/*
 * Drives TokenStorage against in-memory stores and checks both ends of a call: the answer the
 * caller gets, and the log and value map the store keeps. Storage calls return coroutine tasks,
 * which awaitTask(...).get() runs to their end before the checks. The text entries share one test
 * through member pointers, while the user entry, which passes through JSON, has tests of its own.
 * The remaining tests cover clearing (its order, its stop at a failure, its waiting) and a store
 * that refuses its calls. Many checks compare the whole log or the exact number of values, so they
 * depend on init() giving each run an empty store.
 */
#include "core/storage/token_storage.h"

#include "support/fake_stores.h"
#include "support/gated_store.h"
#include "support/await_task.h"
#include "support/test_printers.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

using Save = QCoro::Task<> (TokenStorage::*)(QString);
using Read = QCoro::Task<std::optional<QString>> (TokenStorage::*)();

// Ties a store key to its save and read methods. A data row then carries just the key as text, and
// the test looks up the methods to call.
struct TextEntry {
    QString key;
    Save save;
    Read read;
};

// The plain text entries: written and read back unchanged.
const QList<TextEntry> &textEntries()
{
    // Built on the first call and kept until the program ends, so entryFor() can hand out
    // references into it.
    static const QList<TextEntry> entries{
        {QStringLiteral("access_token"), &TokenStorage::saveAccessToken, &TokenStorage::readAccessToken},
        {QStringLiteral("avatar_image"), &TokenStorage::saveAvatar, &TokenStorage::readAvatar},
        {QStringLiteral("locale_code"), &TokenStorage::saveLocaleCode, &TokenStorage::readLocaleCode},
        {QStringLiteral("theme_mode"), &TokenStorage::saveThemeMode, &TokenStorage::readThemeMode},
    };
    return entries;
}

// An unknown key ends the process through qFatal(), which does not return, so no value is needed
// after the loop. A misspelt key in a data row therefore stops the run at once.
const TextEntry &entryFor(const QString &key)
{
    for (const TextEntry &entry : textEntries())
        if (entry.key == key)
            return entry;
    qFatal("no text entry for %s", qPrintable(key));
}

// Listed in the order clear() deletes them. When the first deletion fails, this whole list is what
// must be left.
const QStringList sessionKeys{QStringLiteral("access_token"), QStringLiteral("auth_user"), QStringLiteral("avatar_image")};

} // namespace

class TokenStorageTest : public QObject {
    Q_OBJECT

private:
    // Shared with the storage under test, so a test can inspect the values or change them behind
    // the storage's back.
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<TokenStorage> storage;

    // Every key of the store filled with a recognisable value.
    void fillAllKeys()
    {
        // Filled directly, not through the storage, so this setup does not depend on the save
        // methods being tested. Six keys: three of the session and three that outlive it.
        store->values = {
            {QStringLiteral("access_token"), QStringLiteral("header.payload.signature")},
            {QStringLiteral("auth_user"), QStringLiteral(R"({"id":"7"})")},
            {QStringLiteral("avatar_image"), QStringLiteral("iVBORw0KGgo=")},
            {QStringLiteral("locale_code"), QStringLiteral("en")},
            {QStringLiteral("theme_mode"), QStringLiteral("dark")},
            {QStringLiteral("device_id"), QStringLiteral("0123456789abcdef0123456789abcdef")},
        };
        // The tests compare the whole log, so it must hold just the calls made after this point.
        store->log.clear();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // values left by another.
    void init()
    {
        store = std::make_shared<MemoryStore>();
        storage = std::make_shared<TokenStorage>(store);
    }

    void writesAndReadsTextEntries_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("token") << "access_token" << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln";
        QTest::newRow("avatar") << "avatar_image" << "iVBORw0KGgoAAAANSUhEUg==";
        QTest::newRow("locale") << "locale_code" << "hu";
        QTest::newRow("theme") << "theme_mode" << "system";
        // This text is no theme name: the storage must pass it through unjudged and keep its
        // characters outside ASCII.
        QTest::newRow("non-ASCII text") << "theme_mode" << QStringLiteral("sötét ✓");
        // The empty text is a value, not the absence of one.
        QTest::newRow("empty token") << "access_token" << "";
        QTest::newRow("empty avatar") << "avatar_image" << "";
        QTest::newRow("empty locale") << "locale_code" << "";
        QTest::newRow("empty theme") << "theme_mode" << "";
    }

    void writesAndReadsTextEntries()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const TextEntry &entry = entryFor(key);

        // std::shared_ptr has no ->* operator, hence the raw pointer from get(). The last get()
        // belongs to the awaited task.
        awaitTask((storage.get()->*entry.save)(value)).get();
        // Checked before the read below, while the log covers the save alone: exactly one write,
        // under the right key.
        QCOMPARE(store->log, QStringList{QStringLiteral("write ") + key});
        QVERIFY(store->values.contains(key));
        QCOMPARE(store->values.value(key), value);
        // The store began empty, so a size of 1 shows that nothing went in under a second key.
        QCOMPARE(store->values.size(), 1);

        // Presence and content are checked apart, because the rows with empty text must come back
        // as an empty string and not as nullopt.
        const std::optional<QString> read = awaitTask((storage.get()->*entry.read)()).get();
        QVERIFY(read.has_value());
        QCOMPARE(*read, value);
    }

    void readsNothingWhenAbsent_data()
    {
        QTest::addColumn<QString>("key");
        for (const TextEntry &entry : textEntries())
            QTest::newRow(qPrintable(entry.key)) << entry.key;
    }

    void readsNothingWhenAbsent()
    {
        QFETCH(QString, key);
        const TextEntry &entry = entryFor(key);
        // Nothing has been written since init(), so the answer must be nullopt and not an empty
        // string or an exception.
        QCOMPARE(awaitTask((storage.get()->*entry.read)()).get(), std::nullopt);
        QCOMPARE(awaitTask(storage->readUser()).get(), std::nullopt);
    }

    void keepsNoCopyOfAValue()
    {
        awaitTask(storage->saveAccessToken(QStringLiteral("first"))).get();
        // Changes the value without the storage knowing. A storage that remembered "first" would
        // return it here, and would still return a value after the removal below.
        store->values.insert(QStringLiteral("access_token"), QStringLiteral("changed elsewhere"));
        QCOMPARE(awaitTask(storage->readAccessToken()).get(), QStringLiteral("changed elsewhere"));
        store->values.remove(QStringLiteral("access_token"));
        QCOMPARE(awaitTask(storage->readAccessToken()).get(), std::nullopt);
    }

    void writesTheUserAsCompactJsonInMemberOrder()
    {
        // The members go in out of alphabetical order, so a JSON type that sorted its keys would
        // fail the text comparison below.
        Json user = Json::object();
        user["id"] = "42";
        user["full_name"] = "Kiss Anna";
        user["email"] = "anna@example.com";
        user["avatarUrl"] = nullptr;
        user["two_factor_enabled"] = true;
        user["created_at"] = "2024-03-05T14:07:00.000";
        awaitTask(storage->saveUser(user)).get();

        QCOMPARE(store->log, QStringList{QStringLiteral("write auth_user")});
        // Pins the exact stored text: no blanks between tokens, and a null member is written out
        // instead of being dropped.
        QCOMPARE(store->values.value(QStringLiteral("auth_user")),
                 QStringLiteral(R"({"id":"42","full_name":"Kiss Anna","email":"anna@example.com",)"
                                R"("avatarUrl":null,"two_factor_enabled":true,"created_at":"2024-03-05T14:07:00.000"})"));
        const std::optional<Json> read = awaitTask(storage->readUser()).get();
        QVERIFY(read.has_value());
        // Comparing the dumped text checks the order of the members as well as their values.
        QCOMPARE(QString::fromStdString(read->dump()), QString::fromStdString(user.dump()));
    }

    void savesAUserWithTextThatIsNotUtf8()
    {
        Json user = Json::object();
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so a strict JSON writer would throw on
        // them. The checks below ask for a readable object and leave open what stands in for the
        // bad bytes.
        user["full_name"] = std::string("Anna \xff\xfe");
        awaitTask(storage->saveUser(user)).get();  // must not throw
        const std::optional<Json> read = awaitTask(storage->readUser()).get();
        QVERIFY(read.has_value());
        QVERIFY(read->is_object());
    }

    void readUser_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isObject");
        QTest::newRow("object") << R"({"id":1,"email":"a@b.hu"})" << true;
        QTest::newRow("empty object") << "{}" << true;
        QTest::newRow("array") << R"([{"id":1}])" << false;
        QTest::newRow("number") << "42" << false;
        QTest::newRow("string") << "\"{\\\"id\\\":1}\"" << false;  // a JSON string holding an object's text
        QTest::newRow("true") << "true" << false;
        QTest::newRow("null") << "null" << false;
        // The closing brace is missing here. In the next row the object is complete but followed
        // by an "x", so the reader must accept the text as a whole and not just its valid start.
        QTest::newRow("malformed") << R"({"id":1)" << false;
        QTest::newRow("trailing garbage") << R"({"id":1}x)" << false;
        QTest::newRow("empty text") << "" << false;
        QTest::newRow("blanks") << "   " << false;
    }

    void readUser()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isObject);
        // Put straight into the store, because saveUser() could not be made to write malformed
        // text.
        store->values.insert(QStringLiteral("auth_user"), stored);
        const std::optional<Json> user = awaitTask(storage->readUser()).get();
        // For bad text the answer is nullopt. An exception out of get() would fail the row too.
        QCOMPARE(user.has_value(), isObject);
        if (isObject) {
            QVERIFY(user->is_object());
            QCOMPARE(user->dump(), Json::parse(stored.toStdString()).dump());
        }
    }

    void clearDeletesTheSessionKeysInOrder()
    {
        fillAllKeys();
        awaitTask(storage->clear()).get();
        // Comparing the full list fixes the order and also shows that clear() made no other logged
        // call.
        QCOMPARE(store->log, (QStringList{QStringLiteral("remove access_token"), QStringLiteral("remove auth_user"),
                                          QStringLiteral("remove avatar_image")}));
        for (const QString &key : sessionKeys)
            QVERIFY2(!store->values.contains(key), qPrintable(key));
        // Preferences and the installation's identifier survive signing out.
        QCOMPARE(store->values.value(QStringLiteral("locale_code")), QStringLiteral("en"));
        QCOMPARE(store->values.value(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        QCOMPARE(store->values.value(QStringLiteral("device_id")), QStringLiteral("0123456789abcdef0123456789abcdef"));
    }

    void clearOfAnEmptyStore()
    {
        awaitTask(storage->clear()).get();
        // The three deletions are asked for even though no key exists: clear() does not look
        // first.
        QCOMPARE(store->log.size(), 3);
        QVERIFY(store->values.isEmpty());
    }

    void clearStopsAtTheFirstFailingDeletion_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("left");
        // Each row lists the failing key and those after it. If "auth_user" fails, "access_token"
        // is already gone, so two keys are left.
        QTest::newRow("token") << "access_token" << sessionKeys;
        QTest::newRow("user") << "auth_user" << QStringList{QStringLiteral("auth_user"), QStringLiteral("avatar_image")};
        QTest::newRow("avatar") << "avatar_image" << QStringList{QStringLiteral("avatar_image")};
    }

    void clearStopsAtTheFirstFailingDeletion()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, left);
        fillAllKeys();
        store->failingRemovals = {failing};

        awaitTask(storage->clear()).get();  // silently

        // The failed attempt is itself logged, and being last shows that no later key was tried.
        QCOMPARE(store->log.last(), QStringLiteral("remove ") + failing);
        for (const QString &key : sessionKeys)
            QCOMPARE(store->values.contains(key), left.contains(key));
        // The three keys outside the session stay in every row. With "auth_user" failing, that
        // makes 3 + 2 = 5.
        QCOMPARE(store->values.size(), 3 + left.size());
    }

    void clearWaitsForEachDeletion()
    {
        auto gated = std::make_shared<GatedStore>();
        gated->values.insert(QStringLiteral("access_token"), QStringLiteral("t"));
        const auto gatedStorage = std::make_shared<TokenStorage>(gated);
        // A QCoro task starts running when it is called, so the first deletion is already waiting
        // at the gate before anything awaits the task.
        auto clearing = gatedStorage->clear();
        QCOMPARE(gated->waiting(), 1);  // one deletion in flight, not three at once
        // The gated deletion has not been logged yet. One release() is then enough for all three
        // to finish in order.
        QVERIFY(gated->log.isEmpty());
        gated->release();
        awaitTask(std::move(clearing)).get();
        QCOMPARE(gated->log, (QStringList{QStringLiteral("remove access_token"), QStringLiteral("remove auth_user"),
                                          QStringLiteral("remove avatar_image")}));
    }

    void clearLocaleCodeDeletesOnlyTheLanguage()
    {
        fillAllKeys();
        awaitTask(storage->clearLocaleCode()).get();
        QCOMPARE(store->log, QStringList{QStringLiteral("remove locale_code")});
        QVERIFY(!store->values.contains(QStringLiteral("locale_code")));
        // Six keys were filled and one deleted, so five remain.
        QCOMPARE(store->values.size(), 5);
    }

    void aRefusingStoreFailsNothing()
    {
        const auto refused = std::make_shared<TokenStorage>(std::make_shared<RefusingStore>());
        QCOMPARE(awaitTask(refused->readAccessToken()).get(), std::nullopt);
        QCOMPARE(awaitTask(refused->readUser()).get(), std::nullopt);
        QCOMPARE(awaitTask(refused->readAvatar()).get(), std::nullopt);
        QCOMPARE(awaitTask(refused->readLocaleCode()).get(), std::nullopt);
        QCOMPARE(awaitTask(refused->readThemeMode()).get(), std::nullopt);
        // Turns an exception from any of these calls into a test failure that shows its text. The
        // calls must end normally although the store refuses them.
        try {
            awaitTask(refused->saveAccessToken(QStringLiteral("t"))).get();
            awaitTask(refused->saveUser(Json::object({{"id", "1"}}))).get();
            awaitTask(refused->saveAvatar(QStringLiteral("AAAA"))).get();
            awaitTask(refused->saveLocaleCode(QStringLiteral("en"))).get();
            awaitTask(refused->clearLocaleCode()).get();
            awaitTask(refused->saveThemeMode(QStringLiteral("dark"))).get();
            awaitTask(refused->clear()).get();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
};

// A core application without a GUI is enough here, as the tests use no windows or fonts.
QTEST_GUILESS_MAIN(TokenStorageTest)
#include "tst_token_storage.moc"
