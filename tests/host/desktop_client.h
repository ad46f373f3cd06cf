#pragma once

#include "accessibility_tree.h"
#include "x_display.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Polls `condition` with the event loop running until it holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000);

// The real program (the end-to-end build, its origins on a development server at a fixed loopback
// port) on a private X display, seen from outside the way a user and a screen reader see it:
// through its window and its AT-SPI tree, driven with the keyboard through xdotool. The checks
// that fail a test report with QVERIFY; callers look at QTest::currentTestFailed() after them.
class DesktopClient {
public:
    static constexpr int startTimeoutMs = 30000;  // generous: CI runs this on two busy cores
#ifdef MEROVANE_SANITIZE
    static constexpr int closeTimeoutMs = 6000;  // the sanitizer build adds its leak check of the whole heap at exit
#else
    static constexpr int closeTimeoutMs = 2000;  // closing must end the program within this
#endif

    DesktopClient(XDisplay &display, AccessibilityTree &tree) : _display(display), _tree(tree) {}

    // A process of the program on the display, in English, serving its AT-SPI tree.
    static std::unique_ptr<QProcess> launch(const XDisplay &display);
    // Starts the program and waits for its window and its accessibility tree.
    bool start();

    std::unique_ptr<QProcess> process;
    XDisplay::Window window = 0;
    QString accessible;  // its bus name on the accessibility bus

    bool shows(const QString &role, const QString &name);
    // Whether a showing node has that accessible name, whatever its role (a sheet, a dialog).
    bool showsNamed(const QString &name);
    bool onLoginScreen();
    bool onHomeScreen();
    // Whether the text field of that accessible name has the keyboard focus.
    bool hasFocus(const QString &name);
    // Tab until the field of that accessible name has the focus (at most once round the screen).
    bool tabTo(const QString &name);

    void xdotool(QStringList arguments);
    // Tabs until the control of that accessible name has the keyboard focus, then presses Space.
    void press(const QString &name);
    // From home to the profile, whose header animates while it is shown.
    void openProfile();
    void signIn(const QString &email, const QString &password);
    // Closes the window as a window manager's close button does; the program must end with 0 in time.
    void closeAndExpectExit(const char *when);

private:
    XDisplay &_display;
    AccessibilityTree &_tree;
};
