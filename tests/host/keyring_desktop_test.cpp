// The real program on a private X display, on a desktop whose keyring asks: no keyring exists yet,
// and creating one needs the person's answer to a prompt. The Secret Service is the scripted one
// of tests/storage/test_secret_service.py (run_with_keyring.sh --scripted), whose prompt waits
// until the test answers it as the person would.
//
// First start: the prompt waits over the splash (never a blank window); the person cancels; the
// login screen; the sign-in is not asked about again, leads home and says once that it lasts only
// until the program closes, and its requests carry the token. Second start: asked again, the person
// creates the keyring; the sign-in is stored. Third start: straight home, nobody asked.

#include "desktop_client.h"

#include "core/utils/json.h"
#include "support/devserver_process.h"
#include "support/test_secret_service.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

const QString demoEmail = QStringLiteral("demo@merovane.test");
const QString demoPassword = QStringLiteral("Demo1234!");

// The English text of a catalogue key, as the program shows it.
QString english(const char *key)
{
    QFile file(QStringLiteral(MEROVANE_SOURCE_DIR "/app/core/localization/i18n/en.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto catalogue = json::parse(file.readAll());
    return catalogue ? QString::fromStdString(catalogue->value(key, std::string())) : QString();
}

// How many pixels of the middle of `image` differ clearly from its corner, the page background: a
// bare page has none, the splash its logo, name and spinner.
int drawnPixels(const QImage &image)
{
    if (image.isNull())
        return 0;
    const QColor background = image.pixelColor(2, 2);
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    int drawn = 0;
    for (int y = middle.top(); y <= middle.bottom(); y += 2) {
        for (int x = middle.left(); x <= middle.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue()) > 60)
                ++drawn;
        }
    }
    return drawn;
}

} // namespace

class KeyringDesktopTest : public QObject {
    Q_OBJECT

private:
    XDisplay display;
    AccessibilityTree tree;
    TestSecretService service;
    std::unique_ptr<DevServerProcess> server;

    // The requests after the sign-in that went out without the token.
    QStringList withoutTokenAfterSignIn()
    {
        QStringList missing;
        bool signedIn = false;
        for (const Json &record : server->records()) {
            const QString path = QString::fromStdString(record.value("path", std::string()));
            if (signedIn && !record["headers"].contains("Authorization"))
                missing << path;
            signedIn = signedIn || path == QLatin1String("/auth/login");
        }
        return missing;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("HOME").contains(QLatin1String("merovane-keyring.")),
                 "run through tests/storage/run_with_keyring.sh --scripted under dbus-run-session");
        QVERIFY2(display.start(), qPrintable(display.error()));
        QVERIFY2(tree.startBus(), qPrintable(tree.error()));
        QVERIFY2(service.start(TestSecretService::Keyring::none, TestSecretService::Prompts::hold),
                 qPrintable(service.error()));
        server = std::make_unique<DevServerProcess>(QStringList{QStringLiteral("--port"), QString::number(MEROVANE_E2E_PORT)});
        QVERIFY2(server->start(), qPrintable(server->error()));
    }

    void cancelledOnceThenCreatedAtTheNextStart()
    {
        const QString notSaved = english("auth.signInNotSaved");
        QVERIFY(!notSaved.isEmpty());
        {
            DesktopClient client(display, tree);
            QVERIFY2(client.start(), "the window never appeared");
            QVERIFY2(waitFor([&] { return service.waiting() == 1; }), "no prompt to create a keyring");
            QVERIFY2(waitFor([&] { return drawnPixels(display.capture(client.window)) > 200; }),
                     "the window is blank while the keyring prompt waits");
            QVERIFY(!client.onLoginScreen());
            QVERIFY(service.answer(true));

            QVERIFY2(waitFor([&] { return client.onLoginScreen(); }), "no login screen after the prompt was cancelled");
            client.signIn(demoEmail, demoPassword);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(waitFor([&] { return client.onHomeScreen(); }), "signing in did not lead home");
            QVERIFY2(waitFor([&] { return client.showsNamed(notSaved); }), "nothing said the sign-in was not saved");
            QCOMPARE(service.prompts(), 1);
            QCOMPARE(withoutTokenAfterSignIn(), QStringList());
            QVERIFY(!service.keys().contains(QStringLiteral("access_token")));
            client.closeAndExpectExit("after a sign-in kept in memory");
        }
        {
            service.setPrompts(TestSecretService::Prompts::complete);
            server->forgetRecords();
            DesktopClient client(display, tree);
            QVERIFY2(client.start(), "the window never appeared");
            QVERIFY2(waitFor([&] { return client.onLoginScreen(); }), "the unsaved sign-in came back");
            QCOMPARE(service.prompts(), 2);
            client.signIn(demoEmail, demoPassword);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(waitFor([&] { return client.onHomeScreen(); }), "signing in did not lead home");
            QVERIFY(!client.showsNamed(notSaved));
            QCOMPARE(service.prompts(), 2);
            QVERIFY(service.keys().contains(QStringLiteral("access_token")));
            client.closeAndExpectExit("after a stored sign-in");
        }
        {
            DesktopClient client(display, tree);
            QVERIFY2(client.start(), "the window never appeared");
            QVERIFY2(waitFor([&] { return client.onHomeScreen(); }), "the stored session did not lead home");
            QCOMPARE(service.prompts(), 2);
            client.closeAndExpectExit("after starting into the stored session");
        }
    }
};

QTEST_GUILESS_MAIN(KeyringDesktopTest)
#include "keyring_desktop_test.moc"
