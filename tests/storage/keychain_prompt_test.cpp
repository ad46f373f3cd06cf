// The real secure store (QtKeychain over libsecret) against a Secret Service whose prompts the test
// answers (test_secret_service.py): a keyring that does not exist yet, or is locked, asks the
// person, who creates or unlocks it, or cancels. What libsecret reports for each, and what the
// store makes of it: a cancelled prompt is a refusal, never an absent key; and through the memory
// fallback the client asks at most once per run. Runs only inside run_with_keyring.sh --scripted.

#include "keychain_store.h"

#include "core/storage/memory_fallback_store.h"
#include "support/await_task.h"
#include "support/test_printers.h"
#include "support/test_secret_service.h"

#include <QDirIterator>
#include <QtTest>

using namespace std::chrono_literals;
using Keyring = TestSecretService::Keyring;
using Prompts = TestSecretService::Prompts;

namespace {
const QString kKey = QStringLiteral("access_token");
const QString kStored = QStringLiteral("stored-before-8642");
const QString kNew = QStringLiteral("written-now-9753");
} // namespace

class KeychainPromptTest : public QObject {
    Q_OBJECT

private:
    TestSecretService service;

    // A keyring as the case needs it, with kStored under each of `keys` when there is one.
    bool prepare(Keyring keyring, Prompts prompts, const QStringList &keys = {kKey})
    {
        if (keyring == Keyring::none)
            return service.reset(Keyring::none, prompts);
        if (!service.reset(Keyring::unlocked, Prompts::complete))
            return false;
        for (const QString &key : keys) {
            if (!awaitTask(KeychainStore().write(key, kStored), 20s).ok())
                return false;
        }
        if (keyring == Keyring::locked)
            service.lock();
        service.setPrompts(prompts);
        return service.prompts() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("HOME").contains(QLatin1String("merovane-keyring.")),
                 "run through tests/storage/run_with_keyring.sh --scripted under dbus-run-session");
        QVERIFY2(service.start(Keyring::unlocked, Prompts::complete), qPrintable(service.error()));
    }

    void whatTheStoreReports_data()
    {
        QTest::addColumn<Keyring>("keyring");
        QTest::addColumn<Prompts>("prompts");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("outcome");  // what the operation gives: a value, nothing, or "refused"
        QTest::addColumn<int>("asked");        // prompts shown
        QTest::addColumn<bool>("storedAfter"); // whether kKey is in the keyring afterwards

        const QString refused = QStringLiteral("refused");
        // No keyring yet: reading finds nothing without asking; writing asks to create one.
        QTest::newRow("none, read") << Keyring::none << Prompts::dismiss << "read" << QString() << 0 << false;
        QTest::newRow("none, write, cancelled") << Keyring::none << Prompts::dismiss << "write" << refused << 1 << false;
        QTest::newRow("none, write, created") << Keyring::none << Prompts::complete << "write" << kNew << 1 << true;
        // Locked: libsecret answers a cancelled unlock with "not found"; the store tells better.
        QTest::newRow("locked, read, cancelled") << Keyring::locked << Prompts::dismiss << "read" << refused << 1 << true;
        QTest::newRow("locked, read, unlocked") << Keyring::locked << Prompts::complete << "read" << kStored << 1 << true;
        QTest::newRow("locked, write, cancelled") << Keyring::locked << Prompts::dismiss << "write" << refused << 1 << true;
        QTest::newRow("locked, write, unlocked") << Keyring::locked << Prompts::complete << "write" << kNew << 1 << true;
        // libsecret removes only unlocked items and says nothing of the others: signing out from a
        // locked keyring must ask, or the session would come back at the next start.
        QTest::newRow("locked, remove, cancelled") << Keyring::locked << Prompts::dismiss << "remove" << refused << 1 << true;
        QTest::newRow("locked, remove, unlocked") << Keyring::locked << Prompts::complete << "remove" << QString() << 1 << false;
        QTest::newRow("open, remove") << Keyring::unlocked << Prompts::dismiss << "remove" << QString() << 0 << false;
    }

    void whatTheStoreReports()
    {
        QFETCH(Keyring, keyring);
        QFETCH(Prompts, prompts);
        QFETCH(QString, operation);
        QFETCH(QString, outcome);
        QFETCH(int, asked);
        QFETCH(bool, storedAfter);
        QVERIFY(prepare(keyring, prompts));

        KeychainStore store;
        QString got;
        if (operation == QLatin1String("read")) {
            const auto read = awaitTask(store.read(kKey), 30s);
            QVERIFY2(read.finished, "the read never ended");
            got = read.ok() ? read->value_or(QString()) : QStringLiteral("refused");
            if (read.error)
                QVERIFY2(read.errorAs<SecureStoreError>(), read.describe().constData());
        } else {
            const auto done = operation == QLatin1String("write") ? awaitTask(store.write(kKey, kNew), 30s)
                                                                  : awaitTask(store.remove(kKey), 30s);
            QVERIFY2(done.finished, "the operation never ended");
            if (done.error)
                QVERIFY2(done.errorAs<SecureStoreError>(), done.describe().constData());
            got = !done.ok() ? QStringLiteral("refused")
                  : operation == QLatin1String("write") ? awaitTask(store.read(kKey), 30s).get().value_or(QString())
                                                        : QString();
        }
        QCOMPARE(got, outcome);
        QCOMPARE(service.prompts(), asked);
        QCOMPARE(service.keys().contains(kKey), storedAfter);
    }

    // Several operations at once on a locked keyring, as at start (the session check and the two
    // preferences): the person is asked once, and after "Cancel" never again in this run.
    void oneQuestionPerRun_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("cancelled") << true;
        QTest::newRow("unlocked") << false;
    }

    void oneQuestionPerRun()
    {
        QFETCH(bool, cancelled);
        const QString theme = QStringLiteral("theme_mode");
        const QString locale = QStringLiteral("locale_code");
        QVERIFY(prepare(Keyring::locked, Prompts::hold, {kKey, theme, locale}));
        const auto store = std::make_shared<MemoryFallbackStore>(std::make_shared<KeychainStore>());
        auto token = store->read(kKey);
        auto themeRead = store->read(theme);
        auto localeRead = store->read(locale);
        QTRY_COMPARE(service.waiting(), 1);

        QVERIFY(service.answer(cancelled));
        const auto tokenRead = awaitTask(std::move(token), 30s);
        QVERIFY(tokenRead.finished);
        // After "Cancel" the others are answered from memory, which has nothing yet.
        const std::optional<QString> others = cancelled ? std::nullopt : std::optional<QString>(kStored);
        QCOMPARE(awaitTask(std::move(themeRead), 30s).get(), others);
        QCOMPARE(awaitTask(std::move(localeRead), 30s).get(), others);
        QCOMPARE(store->keepsBetweenRuns(), !cancelled);
        if (!cancelled)
            QCOMPARE(*tokenRead, std::optional<QString>(kStored));

        // Later in the run: a sign-in and a sign-out. Unlocked, they reach the keyring at once;
        // cancelled, they stay in memory and nobody is asked again.
        QVERIFY(awaitTask(store->write(kKey, kNew), 30s).finished);
        QCOMPARE(awaitTask(store->read(kKey), 30s).get(), std::optional<QString>(kNew));
        QVERIFY_OK(awaitTask(store->write(QStringLiteral("auth_user"), QStringLiteral("{}")), 30s));
        QCOMPARE(service.keys().contains(QStringLiteral("auth_user")), !cancelled);
        QVERIFY_OK(awaitTask(store->remove(QStringLiteral("auth_user")), 30s));
        QCOMPARE(service.prompts(), 1);
        QCOMPARE(service.waiting(), 0);

        // The next run finds what this one stored.
        service.setPrompts(Prompts::complete);
        const auto next = awaitTask(KeychainStore().read(kKey), 30s).get();
        QCOMPARE(next, std::optional<QString>(cancelled ? kStored : kNew));
    }

    // What the client tried to store went nowhere else on the way: no file, no settings.
    void nothingWrittenInTheClear()
    {
        QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY2(!content.contains(kNew.toUtf8()) && !content.contains(kStored.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(KeychainPromptTest)
#include "keychain_prompt_test.moc"
