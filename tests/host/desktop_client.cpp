/*
 * Starts the program as a child process, finds its window by process id and its accessibility tree
 * by bus name, then drives it with synthetic key presses. start() has to succeed first, because
 * the queries read the tree under the bus name it stores and the key-driven steps focus or close
 * the window it stores. State is read by polling the tree through waitFor(), since the program
 * reacts in its own time. Keys go to whatever holds the focus, so the steps confirm focus in the
 * tree before they type or activate.
 */
#include "desktop_client.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. Between polls qWait() keeps this process's events running for 50 ms.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

std::unique_ptr<QProcess> DesktopClient::launch(const XDisplay &display)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt serves its AT-SPI tree only when asked, or when told to always.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // The tests find controls by their English names, such as "Sign in". LC_ALL would override
    // LANG, so an inherited one is removed below.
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

bool DesktopClient::start()
{
    process = launch(_display);
    if (!process->waitForStarted(10000))
        return false;
    const qint64 pid = process->processId();
    // Each poll looks both up afresh: exactly one window must exist, and until the tree is served
    // `accessible` is empty.
    return waitFor([&] {
        const auto windows = _display.windowsOf(pid);
        if (windows.size() != 1)
            return false;
        window = windows.constFirst();
        const auto name = _tree.applicationOf(pid);
        accessible = name.value_or(QString());
        return name.has_value();
    });
}

bool DesktopClient::shows(const QString &role, const QString &name)
{
    return _tree.find(accessible, role, name).has_value();
}

bool DesktopClient::showsNamed(const QString &name)
{
    for (const auto &node : _tree.nodes(accessible)) {
        if (node.showing && node.name == name)
            return true;
    }
    return false;
}

bool DesktopClient::onLoginScreen()
{
    return shows(QStringLiteral("push button"), QStringLiteral("Sign in"));
}

bool DesktopClient::onHomeScreen()
{
    return shows(QStringLiteral("push button"), QStringLiteral("Sign out"));
}

bool DesktopClient::hasFocus(const QString &name)
{
    // A field's frame can report focus as well, so only a node with the role "text" counts.
    for (const auto &node : _tree.focused(accessible)) {
        if (node.role == QLatin1String("text") && node.name == name)
            return true;
    }
    return false;
}

bool DesktopClient::tabTo(const QString &name)
{
    // Focus is checked before each Tab, so a field that already has it gets no key press. Twelve
    // rounds of 1500 ms give up after about 18 seconds.
    for (int i = 0; i < 12; ++i) {
        if (waitFor([&] { return hasFocus(name); }, 1500))
            return true;
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    }
    return false;
}

void DesktopClient::xdotool(QStringList arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), _display.name());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // A failed check returns from this function only; callers carry on unless they ask
    // QTest::currentTestFailed().
    QVERIFY2(tool.waitForStarted(5000), "xdotool is missing: install the package xdotool (scripts/test does)");
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
}

void DesktopClient::press(const QString &name)
{
    _display.focus(window);
    const auto focusedOn = [&] {
        for (const auto &node : _tree.focused(accessible)) {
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
    // Failing here returns before Space is sent, so no other control is activated by mistake.
    QVERIFY2(reached, qPrintable(QStringLiteral("Tab never reached \"%1\"").arg(name)));
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
}

void DesktopClient::openProfile()
{
    press(QStringLiteral("Profile"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitFor([&] { return showsNamed(QStringLiteral("Change profile picture")); }), "the profile did not open");
}

void DesktopClient::signIn(const QString &email, const QString &password)
{
    _display.focus(window);
    QVERIFY2(tabTo(QStringLiteral("Email")), "the e-mail field never got the keyboard focus");
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), email});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    // Without this wait the password could be typed into the field that still has the focus.
    QVERIFY(waitFor([&] { return hasFocus(QStringLiteral("Password")); }));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), password});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

void DesktopClient::closeAndExpectExit(const char *when)
{
    QElapsedTimer clock;
    clock.start();
    _display.requestClose(window);
    const bool ended = process->waitForFinished(closeTimeoutMs);
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after the window was closed %2")
                                   .arg(clock.elapsed()).arg(QLatin1String(when))));
    // The exit code means something only after a normal exit, so the status is compared first.
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
}
