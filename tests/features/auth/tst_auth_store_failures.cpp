// Sign-in, the stored-session check and sign-out against the development server while the secure
// store says no (a locked keyring, a refused unlock prompt) or loses an entry between two reads.
// The client keeps working on what it has; nothing is kept anywhere else.

#include "features/auth/application/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "support/api_test_registry.h"
#include "support/await_task.h"
#include "support/devserver_process.h"

#include <QtTest>

namespace {

// A store in memory that refuses on demand, or forgets a key after it has been read a number of
// times (another program, or the user, removed it in between).
class FailingStore : public MemoryStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (refusal)
            throw SecureStoreError(refusal->toStdString());
        const auto value = co_await MemoryStore::read(key);
        if (vanishAfter.contains(key) && --vanishAfter[key] == 0)
            values.remove(key);
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (refusal)
            throw SecureStoreError(refusal->toStdString());
        co_await MemoryStore::write(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        if (refusal)
            throw SecureStoreError(refusal->toStdString());
        co_await MemoryStore::remove(key);
    }

    std::optional<QString> refusal;
    QMap<QString, int> vanishAfter;
};

const QString kEmail = QStringLiteral("demo@merovane.test");
const QString kPassword = QStringLiteral("Demo1234!");

} // namespace

class TestAuthStoreFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_server.start(), qPrintable(_server.error())); }

    void storeSaysNo_data();
    void storeSaysNo();
    void tokenVanishesBetweenTwoReads();

private:
    DevServerProcess _server;
};

void TestAuthStoreFailures::storeSaysNo_data()
{
    QTest::addColumn<QString>("refusal");
    // The texts QtKeychain reports for these over the Secret Service.
    QTest::newRow("locked keyring") << "Failed to unlock the keyring";
    QTest::newRow("refused prompt") << "Cancelled by the user";
}

void TestAuthStoreFailures::storeSaysNo()
{
    QFETCH(QString, refusal);

    auto store = std::make_shared<FailingStore>();
    store->refusal = refusal;
    ApiTestRegistry app(_server.origin(), ApiTestRegistry::samplePayload(), std::chrono::seconds(10), store);
    AuthController &auth = app.container().read(authControllerProvider);
    // Nothing can be read: signed out.
    QTRY_COMPARE(auth.state(), AuthState::unauthenticated());

    // The sign-in goes through; the token cannot be kept, so the user-record request goes out
    // without it and is refused, and the address stands in for the user.
    QVERIFY_OK(awaitTask(auth.login(kEmail, kPassword)));
    QCOMPARE(auth.state().status(), AuthStatus::authenticated);
    QCOMPARE(auth.state().user()->email, kEmail);
    QVERIFY(store->values.isEmpty());

    QVERIFY_OK(awaitTask(auth.logout()));
    QCOMPARE(auth.state(), AuthState::unauthenticated());
    QVERIFY(store->values.isEmpty());
}

void TestAuthStoreFailures::tokenVanishesBetweenTwoReads()
{
    // A real session, kept in the store.
    auto store = std::make_shared<FailingStore>();
    {
        ApiTestRegistry first(_server.origin(), ApiTestRegistry::samplePayload(), std::chrono::seconds(10), store);
        QVERIFY_OK(awaitTask(first.container().read(authRepositoryProvider).login(kEmail, kPassword)));
    }
    QVERIFY(store->values.contains(QStringLiteral("access_token")));
    QVERIFY(store->values.contains(QStringLiteral("auth_user")));
    store->values.insert(QStringLiteral("theme_mode"), QStringLiteral("dark"));

    // The next start reads the token once (the expiry check); by the time the user-record request
    // reads it again it is gone, so that request is refused and drops the rest of the session.
    store->vanishAfter.insert(QStringLiteral("access_token"), 1);
    ApiTestRegistry app(_server.origin(), ApiTestRegistry::samplePayload(), std::chrono::seconds(10), store);
    AuthController &auth = app.container().read(authControllerProvider);
    QTRY_VERIFY(auth.state().status() != AuthStatus::unknown);
    // It starts with what was known, as when offline; the next start finds no token.
    QCOMPARE(auth.state().status(), AuthStatus::authenticated);
    QCOMPARE(auth.state().user()->email, kEmail);
    QCOMPARE(store->values.keys(), (QStringList{"theme_mode"}));

    QVERIFY_OK(awaitTask(auth.logout()));
    QCOMPARE(auth.state(), AuthState::unauthenticated());
}

QTEST_GUILESS_MAIN(TestAuthStoreFailures)
#include "tst_auth_store_failures.moc"
