// The real program, built against a development server on a fixed loopback port, on a private
// X server, in its own D-Bus session with a throw-away Secret Service (run_with_keyring.sh), seen
// from outside the way a user and a screen reader see it: through its window and its AT-SPI tree.
// One session of a user, in order: sign in with the keyboard, close with a sheet open over the
// profile, start again into home at the same place, a second start, a termination request with a
// dialog open over the profile, closing while requests are in flight. In the sanitizer build the
// program is instrumented too: a report at exit is a non-zero exit code.

#include "accessibility_tree.h"
#include "x_display.h"

#include "support/devserver_process.h"
#include "support/scripted_http_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

constexpr int startTimeoutMs = 30000;  // generous: CI runs this on two busy cores
#ifdef MEROVANE_SANITIZE
constexpr int closeTimeoutMs = 6000;  // the sanitizer build adds its leak check of the whole heap at exit
#else
constexpr int closeTimeoutMs = 2000;  // closing must end the program within this
#endif

const QString demoEmail = QStringLiteral("demo@merovane.test");
const QString demoPassword = QStringLiteral("Demo1234!");

// Polls `condition` with the event loop running until it holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = startTimeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT

private:
    XDisplay display;
    AccessibilityTree tree;
    std::unique_ptr<DevServerProcess> server;
    // The window's place after the first run moved it; the second run must open there.
    QRect movedGeometry{140, 90, 900, 640};

    struct Client {
        std::unique_ptr<QProcess> process;
        XDisplay::Window window = 0;
        QString accessible;  // its bus name on the accessibility bus
    };

    std::unique_ptr<QProcess> launch()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt serves its AT-SPI tree only when asked, or when told to always.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process->setProcessEnvironment(environment);
        process->setProgram(QStringLiteral(MEROVANE_E2E_CLIENT));
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        return process;
    }

    // Starts the program and waits for its window and its accessibility tree.
    bool startClient(Client &client)
    {
        client.process = launch();
        if (!client.process->waitForStarted(10000))
            return false;
        const qint64 pid = client.process->processId();
        if (!waitFor([&] {
                const auto windows = display.windowsOf(pid);
                if (windows.size() != 1)
                    return false;
                client.window = windows.constFirst();
                const auto name = tree.applicationOf(pid);
                client.accessible = name.value_or(QString());
                return name.has_value();
            }))
            return false;
        return true;
    }

    bool shows(const Client &client, const QString &role, const QString &name)
    {
        return tree.find(client.accessible, role, name).has_value();
    }

    bool onLoginScreen(const Client &client) { return shows(client, QStringLiteral("push button"), QStringLiteral("Sign in")); }
    bool onHomeScreen(const Client &client) { return shows(client, QStringLiteral("push button"), QStringLiteral("Sign out")); }

    // Whether the text field of that accessible name has the keyboard focus.
    bool hasFocus(const Client &client, const QString &name)
    {
        for (const auto &node : tree.focused(client.accessible)) {
            if (node.role == QLatin1String("text") && node.name == name)
                return true;
        }
        return false;
    }

    // Tab until the field of that accessible name has the focus (at most once round the screen).
    bool tabTo(const Client &client, const QString &name)
    {
        for (int i = 0; i < 12; ++i) {
            if (waitFor([&] { return hasFocus(client, name); }, 1500))
                return true;
            xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        }
        return false;
    }

    void xdotool(QStringList arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        QVERIFY2(tool.waitForStarted(5000), "xdotool is missing: install the package xdotool (scripts/test does)");
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 0);
    }

    // Whether a showing node has that accessible name, whatever its role (a sheet, a dialog).
    bool showsNamed(const Client &client, const QString &name)
    {
        for (const auto &node : tree.nodes(client.accessible)) {
            if (node.showing && node.name == name)
                return true;
        }
        return false;
    }

    // Tabs until the control of that accessible name has the keyboard focus, then presses Space.
    void press(const Client &client, const QString &name)
    {
        display.focus(client.window);
        const auto focusedOn = [&] {
            for (const auto &node : tree.focused(client.accessible)) {
                if (node.name == name)
                    return true;
            }
            return false;
        };
        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            reached = waitFor(focusedOn, 500);
            if (!reached)
                xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        }
        QVERIFY2(reached, qPrintable(QStringLiteral("Tab never reached \"%1\"").arg(name)));
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
    }

    // From home to the profile, whose header animates while it is shown.
    void openProfile(const Client &client)
    {
        press(client, QStringLiteral("Profile"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return showsNamed(client, QStringLiteral("Change profile picture")); }),
                 "the profile did not open");
    }

    void signIn(const Client &client)
    {
        display.focus(client.window);
        QVERIFY2(tabTo(client, QStringLiteral("Email")), "the e-mail field never got the keyboard focus");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), demoEmail});
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        QVERIFY(waitFor([&] { return hasFocus(client, QStringLiteral("Password")); }));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), demoPassword});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    // Closes the window as a window manager's close button does; the program must end with 0 in time.
    void closeAndExpectExit(Client &client, const char *when)
    {
        QElapsedTimer clock;
        clock.start();
        display.requestClose(client.window);
        const bool ended = client.process->waitForFinished(closeTimeoutMs);
        QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after the window was closed %2")
                                       .arg(clock.elapsed()).arg(QLatin1String(when))));
        QCOMPARE(client.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process->exitCode(), 0);
    }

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
        Client client;
        QVERIFY2(startClient(client), "the window never appeared");
        QVERIFY2(waitFor([&] { return onLoginScreen(client); }), "no login screen");

        signIn(client);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return onHomeScreen(client); }), "signing in did not lead home");

        // Leave the window somewhere else; Qt has taken it in when its frame reports the new place.
        display.setGeometry(client.window, movedGeometry);
        QVERIFY(waitFor([&] {
            const auto frame = tree.find(client.accessible, QStringLiteral("frame"), QStringLiteral("MerovaneCRM"));
            return frame && tree.extents(client.accessible, frame->path) == movedGeometry;
        }));

        // Closing with a sheet open over the profile, while its header animates.
        openProfile(client);
        if (QTest::currentTestFailed())
            return;
        press(client, QStringLiteral("Name"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return showsNamed(client, QStringLiteral("Change name")); }), "the name sheet did not open");
        closeAndExpectExit(client, "with the name sheet open over the profile");
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("window/geometry")).toRect(), movedGeometry);
    }

    void startAgainIntoHomeWhereTheWindowWasLeft()
    {
        server->forgetRecords();
        Client client;
        QVERIFY2(startClient(client), "the window never appeared");
        QVERIFY2(waitFor([&] { return onHomeScreen(client); }), "the stored session did not lead home");
        QCOMPARE(display.geometry(client.window), movedGeometry);

        QStringList calls;
        for (const Json &record : server->records())
            calls << QString::fromStdString(record.value("method", std::string()) + " " + record.value("path", std::string()));
        QVERIFY2(!calls.contains(QStringLiteral("POST /auth/login")), qPrintable(calls.join(QStringLiteral(", "))));
        QVERIFY2(calls.contains(QStringLiteral("GET /auth/autologin")), qPrintable(calls.join(QStringLiteral(", "))));

        // A second start brings this window to the front and ends with 0; no second window.
        const XDisplay::Window other = display.createWindow(QRect(0, 0, 1280, 900));
        QVERIFY(display.isAbove(other, client.window));
        QProcess *second = launch().release();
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
        openProfile(client);
        if (QTest::currentTestFailed())
            return;
        press(client, QStringLiteral("Two-factor authentication"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&] { return showsNamed(client, QStringLiteral("Set up two-factor authentication")); }),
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
            Client client;
            QVERIFY2(startClient(client), "the window never appeared");
            QVERIFY(waitFor([&] { return !api.requestsTo(QStringLiteral("/auth/autologin")).isEmpty(); }));
            closeAndExpectExit(client, "during the stored-session check");
        }

        // The session is refused: the cached user is shown while the stored token goes...
        api.setResponse(QStringLiteral("/auth/autologin"),
                        ScriptedHttpServer::Response::json(R"({"message":"Unauthenticated."})", 401));
        {
            Client client;
            QVERIFY2(startClient(client), "the window never appeared");
            QVERIFY2(waitFor([&] { return onHomeScreen(client); }), "a refused check did not start with the cached user");
            closeAndExpectExit(client, "after a refused stored-session check");
        }

        // ...so the next start shows the login screen, and the sign-in request hangs.
        api.setResponse(QStringLiteral("/auth/login"), ScriptedHttpServer::Response::never());
        Client client;
        QVERIFY2(startClient(client), "the window never appeared");
        QVERIFY2(waitFor([&] { return onLoginScreen(client); }), "without a stored token there was no login screen");
        signIn(client);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return !api.requestsTo(QStringLiteral("/auth/login")).isEmpty(); }));
        closeAndExpectExit(client, "while signing in");
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "desktop_session_test.moc"
