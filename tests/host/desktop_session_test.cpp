// The real program, built against a development server on a fixed loopback port, on a private
// X server, in its own D-Bus session with a throw-away Secret Service (run_with_keyring.sh), seen
// from outside the way a user and a screen reader see it: through its window and its AT-SPI tree.
// One session of a user, in order: sign in with the keyboard, close with a sheet open over the
// profile, start again into home at the same place, a second start, a termination request with a
// dialog open over the profile, closing while requests are in flight. In the sanitizer build the
// program is instrumented too: a report at exit is a non-zero exit code.

#include "desktop_client.h"

#include "support/devserver_process.h"
#include "support/scripted_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const QString demoEmail = QStringLiteral("demo@merovane.test");
const QString demoPassword = QStringLiteral("Demo1234!");
constexpr int startTimeoutMs = DesktopClient::startTimeoutMs;
constexpr int closeTimeoutMs = DesktopClient::closeTimeoutMs;

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private:
    XDisplay display;
    AccessibilityTree tree;
    std::unique_ptr<DevServerProcess> server;
    // The window's place after the first run moved it; the second run must open there.
    QRect movedGeometry{140, 90, 900, 640};

    DesktopClient newClient() { return DesktopClient(display, tree); }

    static QString settingsPath()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("Merovane/MerovaneCRM.conf"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // run_with_keyring.sh gives this process a private bus and a temporary HOME.
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run this under run_with_keyring.sh");
        QVERIFY2(display.start(), qPrintable(display.error()));
        QVERIFY2(tree.startBus(), qPrintable(tree.error()));
        server = std::make_unique<DevServerProcess>(QStringList{QStringLiteral("--port"), QString::number(MEROVANE_E2E_PORT)});
        QVERIFY2(server->start(), qPrintable(server->error()
                                             + QStringLiteral(" (the end-to-end client is built for port %1; is it taken?)")
                                                   .arg(MEROVANE_E2E_PORT)));
    }

    void signInWithTheKeyboardThenCloseWithExitCodeZero()
    {
        DesktopClient client = newClient();
        QVERIFY2(client.start(), "the window never appeared");
        QVERIFY2(waitFor([&] { return client.onLoginScreen(); }), "no login screen");

        client.signIn(demoEmail, demoPassword);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return client.onHomeScreen(); }), "signing in did not lead home");

        // Leave the window somewhere else; Qt has taken it in when its frame reports the new place.
        display.setGeometry(client.window, movedGeometry);
        QVERIFY(waitFor([&] {
            const auto frame = tree.find(client.accessible, QStringLiteral("frame"), QStringLiteral("MerovaneCRM"));
            return frame && tree.extents(client.accessible, frame->path) == movedGeometry;
        }));

        // Closing with a sheet open over the profile, while its header animates.
        client.openProfile();
        if (QTest::currentTestFailed())
            return;
        client.press(QStringLiteral("Name"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return client.showsNamed(QStringLiteral("Change name")); }), "the name sheet did not open");
        client.closeAndExpectExit("with the name sheet open over the profile");
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("window/geometry")).toRect(), movedGeometry);
    }

    void startAgainIntoHomeWhereTheWindowWasLeft()
    {
        server->forgetRecords();
        DesktopClient client = newClient();
        QVERIFY2(client.start(), "the window never appeared");
        QVERIFY2(waitFor([&] { return client.onHomeScreen(); }), "the stored session did not lead home");
        QCOMPARE(display.geometry(client.window), movedGeometry);

        QStringList calls;
        for (const Json &record : server->records())
            calls << QString::fromStdString(record.value("method", std::string()) + " " + record.value("path", std::string()));
        QVERIFY2(!calls.contains(QStringLiteral("POST /auth/login")), qPrintable(calls.join(QStringLiteral(", "))));
        QVERIFY2(calls.contains(QStringLiteral("GET /auth/autologin")), qPrintable(calls.join(QStringLiteral(", "))));

        // A second start brings this window to the front and ends with 0; no second window.
        const XDisplay::Window other = display.createWindow(QRect(0, 0, 1280, 900));
        QVERIFY(display.isAbove(other, client.window));
        QProcess *second = DesktopClient::launch(display).release();
        std::unique_ptr<QProcess> secondOwner(second);
        QVERIFY(second->waitForFinished(startTimeoutMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(waitFor([&] { return display.isAbove(client.window, other); }), "the running window did not come to the front");
        QCOMPARE(display.windowsOf(client.process->processId()).size(), 1);
        QCOMPARE(display.windowsOf(second->processId()).size(), 0);
        QCOMPARE(client.process->state(), QProcess::Running);

        // A termination request takes the road of closing the window, also with a dialog open
        // over the profile while its header animates.
        client.openProfile();
        if (QTest::currentTestFailed())
            return;
        client.press(QStringLiteral("Two-factor authentication"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return client.showsNamed(QStringLiteral("Set up two-factor authentication")); }),
                 "the two-factor dialog did not open");
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(client.process->processId()), SIGTERM);
        QVERIFY2(client.process->waitForFinished(closeTimeoutMs), "SIGTERM did not end the program in time");
        QCOMPARE(client.process->exitCode(), 0);
    }

    void closeWhileRequestsAreInFlight()
    {
        // The same port, now answered by a server that holds what the test says.
        server.reset();
        ScriptedHttpServer api;
        QVERIFY(api.listen(MEROVANE_E2E_PORT));
        api.setResponse(QStringLiteral("/ip/json"), ScriptedHttpServer::Response::json(R"({"ip":"127.0.0.1"})"));
        api.setResponse(QStringLiteral("/auth/autologin"), ScriptedHttpServer::Response::never());

        // The stored-session check hangs behind the splash.
        {
            DesktopClient client = newClient();
            QVERIFY2(client.start(), "the window never appeared");
            QVERIFY(waitFor([&] { return !api.requestsTo(QStringLiteral("/auth/autologin")).isEmpty(); }));
            client.closeAndExpectExit("during the stored-session check");
        }

        // The session is refused: the cached user is shown while the stored token goes...
        api.setResponse(QStringLiteral("/auth/autologin"),
                        ScriptedHttpServer::Response::json(R"({"message":"Unauthenticated."})", 401));
        {
            DesktopClient client = newClient();
            QVERIFY2(client.start(), "the window never appeared");
            QVERIFY2(waitFor([&] { return client.onHomeScreen(); }), "a refused check did not start with the cached user");
            client.closeAndExpectExit("after a refused stored-session check");
        }

        // ...so the next start shows the login screen, and the sign-in request hangs.
        api.setResponse(QStringLiteral("/auth/login"), ScriptedHttpServer::Response::never());
        DesktopClient client = newClient();
        QVERIFY2(client.start(), "the window never appeared");
        QVERIFY2(waitFor([&] { return client.onLoginScreen(); }), "without a stored token there was no login screen");
        client.signIn(demoEmail, demoPassword);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return !api.requestsTo(QStringLiteral("/auth/login")).isEmpty(); }));
        client.closeAndExpectExit("while signing in");
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "desktop_session_test.moc"
