// The secure store as the client uses it: the platform's store while it works, one operation at a
// time; memory only for the rest of the run once it has refused.

#include "core/storage/memory_fallback_store.h"
#include "core/storage/token_storage.h"

#include "support/await_task.h"
#include "support/fake_stores.h"
#include "support/gated_store.h"
#include "support/test_printers.h"

#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString token = QStringLiteral("access_token");
const QString theme = QStringLiteral("theme_mode");
const QString avatar = QStringLiteral("avatar_image");

// A platform store whose operations can wait on the person (the gate holds them) and then be
// refused, as a prompt that is cancelled. `asked` counts what reached it.
class PromptingStore : public SecureStore {
public:
    std::shared_ptr<GatedStore> gate = std::make_shared<GatedStore>();
    bool refuse = false;
    int asked = 0;

    PromptingStore() { gate->holding = false; }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++asked;
        auto value = co_await gate->read(key);
        if (refuse)
            throw SecureStoreError("the person cancelled");
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        ++asked;
        const auto before = gate->values;
        co_await gate->write(key, value);
        refuseRestoring(before);
    }
    QCoro::Task<> remove(QString key) override
    {
        ++asked;
        const auto before = gate->values;
        co_await gate->remove(key);
        refuseRestoring(before);
    }

private:
    // A cancelled prompt changes nothing.
    void refuseRestoring(const QMap<QString, QString> &before)
    {
        if (!refuse)
            return;
        gate->values = before;
        throw SecureStoreError("the person cancelled");
    }
};

} // namespace

class MemoryFallbackStoreTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<PromptingStore> platform;
    std::shared_ptr<MemoryFallbackStore> store;

private Q_SLOTS:
    void init()
    {
        platform = std::make_shared<PromptingStore>();
        store = std::make_shared<MemoryFallbackStore>(platform);
    }

    void aWorkingStoreIsUsedForEveryOperation()
    {
        QVERIFY_OK(awaitTask(store->write(token, QStringLiteral("t1"))));
        QCOMPARE(platform->gate->values.value(token), QStringLiteral("t1"));
        // Each read goes to the store: a value changed there is seen at once.
        platform->gate->values.insert(token, QStringLiteral("t2"));
        QCOMPARE(awaitTask(store->read(token)).get(), std::optional<QString>(QStringLiteral("t2")));
        // Not found is an answer, not a refusal.
        QCOMPARE(awaitTask(store->read(theme)).get(), std::nullopt);
        QVERIFY_OK(awaitTask(store->remove(token)));
        QVERIFY(!platform->gate->values.contains(token));
        QCOMPARE(platform->asked, 4);
        QVERIFY(store->keepsBetweenRuns());
    }

    // The operation that meets the refusal, after the run has written the token and found no theme.
    void theRefusedOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<QString>>("tokenAfter");

        // A known key is answered from memory: requests keep their token.
        QTest::newRow("read of a key the run knows") << "read token" << false << std::optional<QString>("t1");
        // Nothing to answer with: the caller sees the store's failure (the device identifier
        // becomes "unknown").
        QTest::newRow("read of a key the run does not know") << "read avatar" << true << std::optional<QString>("t1");
        // Not stored, so it fails, but the run keeps it: a sign-in works until the program closes.
        QTest::newRow("write") << "write token" << true << std::optional<QString>("t2");
        // Signing out takes effect for the run.
        QTest::newRow("removal") << "remove token" << false << std::optional<QString>();
    }

    void theRefusedOperation()
    {
        QFETCH(QString, operation);
        QFETCH(bool, fails);
        QFETCH(std::optional<QString>, tokenAfter);

        QVERIFY_OK(awaitTask(store->write(token, QStringLiteral("t1"))));
        QVERIFY_OK(awaitTask(store->read(theme)));
        platform->refuse = true;

        bool failed = false;
        if (operation == QLatin1String("read token"))
            failed = !awaitTask(store->read(token)).ok();
        else if (operation == QLatin1String("read avatar"))
            failed = !awaitTask(store->read(avatar)).ok();
        else if (operation == QLatin1String("write token"))
            failed = !awaitTask(store->write(token, QStringLiteral("t2"))).ok();
        else
            failed = !awaitTask(store->remove(token)).ok();
        QCOMPARE(failed, fails);
        QVERIFY(!store->keepsBetweenRuns());
        const int askedAtRefusal = platform->asked;

        // From now on nothing reaches the platform's store, and nothing fails.
        QCOMPARE(awaitTask(store->read(token)).get(), tokenAfter);
        QCOMPARE(awaitTask(store->read(theme)).get(), std::nullopt);
        QCOMPARE(awaitTask(store->read(avatar)).get(), std::nullopt);
        QVERIFY_OK(awaitTask(store->write(theme, QStringLiteral("dark"))));
        QCOMPARE(awaitTask(store->read(theme)).get(), std::optional<QString>(QStringLiteral("dark")));
        QVERIFY_OK(awaitTask(store->remove(theme)));
        QCOMPARE(awaitTask(store->read(theme)).get(), std::nullopt);
        QCOMPARE(platform->asked, askedAtRefusal);
        // What the store held before the refusal stays there.
        QCOMPARE(platform->gate->values.value(token), QStringLiteral("t1"));
        QVERIFY(!platform->gate->values.contains(theme));
    }

    // Several operations at once, the first waiting on a prompt: the others wait for its answer
    // instead of asking the person in parallel.
    void whileOneWaitsOnThePersonTheOthersWaitForItsAnswer_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("askedInAll");
        QTest::newRow("cancelled: the others go to memory") << true << 1;
        QTest::newRow("answered: the others go to the store, one after another") << false << 3;
    }

    void whileOneWaitsOnThePersonTheOthersWaitForItsAnswer()
    {
        QFETCH(bool, cancelled);
        QFETCH(int, askedInAll);

        platform->gate->values.insert(theme, QStringLiteral("light"));
        platform->gate->holding = true;
        auto first = store->read(token);
        auto second = store->write(token, QStringLiteral("t1"));
        auto third = store->read(theme);
        QCOMPARE(platform->asked, 1);
        QCOMPARE(platform->gate->asked, QStringList{QStringLiteral("read access_token")});

        platform->refuse = cancelled;
        platform->gate->release();
        const auto firstOutcome = awaitTask(std::move(first));
        QVERIFY(firstOutcome.finished);
        QCOMPARE(firstOutcome.ok(), !cancelled);
        // After a refusal the write goes to memory without fuss.
        QVERIFY_OK(awaitTask(std::move(second)));
        const auto themeRead = awaitTask(std::move(third)).get();
        QCOMPARE(platform->asked, askedInAll);
        if (cancelled) {
            // The third came after the refusal: memory, which knows no theme.
            QCOMPARE(platform->asked, 1);
            QCOMPARE(themeRead, std::nullopt);
            QCOMPARE(awaitTask(store->read(token)).get(), std::optional<QString>(QStringLiteral("t1")));
            QVERIFY(!platform->gate->values.contains(token));
        } else {
            QCOMPARE(platform->gate->asked, (QStringList{QStringLiteral("read access_token"), QStringLiteral("write access_token"),
                                                         QStringLiteral("read theme_mode")}));
            QCOMPARE(themeRead, std::optional<QString>(QStringLiteral("light")));
        }
    }

    // The road of the reported failure: a store that refuses everything (no keyring at all, or one
    // the person would not unlock). A session signed in during the run still has its token.
    void aSessionSignedInAfterARefusalLastsTheRun()
    {
        auto refusing = std::make_shared<MemoryFallbackStore>(std::make_shared<RefusingStore>());
        const auto storage = std::make_shared<TokenStorage>(refusing);
        QCOMPARE(awaitTask(storage->readAccessToken()).get(), std::nullopt);
        QVERIFY(!storage->keepsBetweenRuns());

        QVERIFY_OK(awaitTask(storage->saveAccessToken(QStringLiteral("header.payload.signature"))));
        QVERIFY_OK(awaitTask(storage->saveUser(Json{{"id", "7"}})));
        QCOMPARE(awaitTask(storage->readAccessToken()).get(), std::optional<QString>(QStringLiteral("header.payload.signature")));
        QCOMPARE(awaitTask(storage->readUser()).get(), std::optional<Json>(Json{{"id", "7"}}));

        QVERIFY_OK(awaitTask(storage->clear()));
        QCOMPARE(awaitTask(storage->readAccessToken()).get(), std::nullopt);
        QCOMPARE(awaitTask(storage->readUser()).get(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(MemoryFallbackStoreTest)
#include "tst_memory_fallback_store.moc"
