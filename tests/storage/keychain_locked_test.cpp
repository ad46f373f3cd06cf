// The real secure store when the keyring is locked and the unlock prompt cannot be answered (it is
// refused: no screen to show it on). Runs only inside run_with_keyring.sh --encrypted. Nothing
// waits on the prompt, a read gives no value, a write fails as SecureStoreError, TokenStorage
// carries on, and what the client tried to write appears nowhere in the clear.

#include "keychain_store.h"

#include "core/storage/token_storage.h"
#include "support/await_task.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kSecret = QStringLiteral("locked-out-token-8642");
}

class KeychainLockedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("HOME").contains(QLatin1String("merovane-keyring.")),
                 "run through tests/storage/run_with_keyring.sh --encrypted under dbus-run-session");
        // Unlocked at start: a value goes in, then the keyring is locked.
        KeychainStore store;
        QVERIFY_OK(awaitTask(store.write(QStringLiteral("theme_mode"), QStringLiteral("dark")), 20s));
        QProcess lock;
        lock.start(QStringLiteral("dbus-send"),
                   {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                    "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login"});
        QVERIFY(lock.waitForFinished(20000));
        QCOMPARE(lock.exitCode(), 0);
    }

    void everyOperationIsRefused()
    {
        KeychainStore store;
        const auto read = awaitTask(store.read(QStringLiteral("theme_mode")), 30s);
        QVERIFY2(read.finished, "a read waited on the prompt");
        // Refused, or (as QtKeychain reports a locked item it could not unlock) not found: either
        // way not the value, and TokenStorage reads nothing.
        if (read.ok())
            QCOMPARE(*read.value, std::nullopt);
        else
            QVERIFY2(read.errorAs<SecureStoreError>(), read.describe().constData());

        const auto write = awaitTask(store.write(QStringLiteral("access_token"), kSecret), 30s);
        QVERIFY2(write.finished, "a write waited on the prompt");
        QVERIFY2(write.errorAs<SecureStoreError>(), write.describe().constData());
    }

    void tokenStorageCarriesOn()
    {
        const auto storage = std::make_shared<TokenStorage>(std::make_shared<KeychainStore>());
        QVERIFY_OK(awaitTask(storage->saveAccessToken(kSecret), 30s));
        const auto theme = awaitTask(storage->readThemeMode(), 30s);
        QVERIFY_OK(theme);
        QCOMPARE(*theme, std::nullopt);
        QVERIFY_OK(awaitTask(storage->clear(), 30s));
    }

    void nothingWrittenInTheClear()
    {
        QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(kSecret.toUtf8()), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(KeychainLockedTest)
#include "keychain_locked_test.moc"
