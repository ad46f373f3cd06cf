// The real secure store with no Secret Service on the session bus (dbus-run-session with a bus
// that activates nothing, see tests.cmake). Every operation fails promptly as SecureStoreError,
// TokenStorage turns that into "nothing", and nothing is written anywhere in the clear.

#include "keychain_store.h"

#include "core/storage/token_storage.h"
#include "support/await_task.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
const QString kSecret = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-payload-4711.signature");
}

class KeychainAbsentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under dbus-run-session");
    }

    void everyOperationFails()
    {
        KeychainStore store;
        // Within seconds, not at D-Bus's 25-second call time-out: nobody owns the name.
        for (const char *operation : {"read", "write", "remove"}) {
            QTaskOutcome outcome;
            if (qstrcmp(operation, "read") == 0)
                outcome = toVoid(awaitTask(store.read(QStringLiteral("access_token")), 20s));
            else if (qstrcmp(operation, "write") == 0)
                outcome = awaitTask(store.write(QStringLiteral("access_token"), kSecret), 20s);
            else
                outcome = awaitTask(store.remove(QStringLiteral("access_token")), 20s);
            QVERIFY2(outcome.finished, operation);
            const auto error = outcome.errorAs<SecureStoreError>();
            QVERIFY2(error, operation);
            qInfo("%s: %s", operation, error->what());
        }
    }

    void tokenStorageCarriesOn()
    {
        const auto shared = std::make_shared<TokenStorage>(std::make_shared<KeychainStore>());
        TokenStorage &storage = *shared;
        QVERIFY_OK(awaitTask(storage.saveAccessToken(kSecret), 20s));
        QVERIFY_OK(awaitTask(storage.saveUser(Json{{"id", "1"}, {"email", "a@b.hu"}}), 20s));
        QVERIFY_OK(awaitTask(storage.saveThemeMode(QStringLiteral("dark")), 20s));
        const auto token = awaitTask(storage.readAccessToken(), 20s);
        QVERIFY_OK(token);
        QCOMPARE(*token, std::nullopt);
        const auto user = awaitTask(storage.readUser(), 20s);
        QVERIFY_OK(user);
        QVERIFY(!*user);
        QVERIFY_OK(awaitTask(storage.clear(), 20s));
    }

    void nothingWrittenInTheClear()
    {
        // QtKeychain's plain-text fallback would have written an ini file under the home folder.
        QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("secret-payload-4711"), qPrintable(file.fileName()));
        }
    }

private:
    using QTaskOutcome = TaskOutcome<void>;
    static QTaskOutcome toVoid(const TaskOutcome<std::optional<QString>> &o)
    {
        QTaskOutcome v;
        v.finished = o.finished;
        v.error = o.error;
        return v;
    }
};

int main(int argc, char **argv)
{
    // Whatever QtKeychain or Qt writes goes to a throw-away home, which the test then searches.
    QTemporaryDir *home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/merovane-home.XXXXXX"));
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home->path() + "/.local/share").toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("KDE_FULL_SESSION");
    QCoreApplication app(argc, argv);
    KeychainAbsentTest test;
    const int rc = QTest::qExec(&test, argc, argv);
    delete home;
    return rc;
}

#include "keychain_absent_test.moc"
