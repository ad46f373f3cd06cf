// On a real X server without a window manager: a window unmapped behind Qt's back (what a window
// manager does when it iconifies one, or when it sends it to another desktop) stays "visible" and
// not minimised for Qt, but is no longer exposed. An animation in it must rest all the same, and
// go on once the window is mapped again.

#include "core/animation/animation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

class UnmappedWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void animationRestsWhileUnmapped()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11, "runs on the xcb platform (xvfb-run, QT_QPA_PLATFORM=xcb)");
        xcb_connection_t *connection = x11->connection();

        QWidget window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Animation spinner(&window);
        spinner.startLoop([] {}, 1000);
        QVERIFY(spinner.animating() && !spinner.paused());

        xcb_unmap_window(connection, xcb_window_t(window.winId()));
        xcb_flush(connection);
        QTRY_VERIFY(spinner.paused());
        QVERIFY(window.isVisible());  // Qt was not asked: only the exposure tells

        xcb_map_window(connection, xcb_window_t(window.winId()));
        xcb_flush(connection);
        QTRY_VERIFY(!spinner.paused());
        QVERIFY(spinner.animating());
    }
};

QTEST_MAIN(UnmappedWindowTest)
#include "unmapped_window_test.moc"
