#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

// A private Xvfb server for end-to-end tests, and what a window manager would do to another
// process's windows: find them, move them, focus them, ask them to close (WM_DELETE_WINDOW).
// There is no window manager on it, so a window is exactly where its program put it.
class XDisplay {
public:
    using Window = std::uint32_t;

    XDisplay();
    ~XDisplay();

    // Starts Xvfb on a free display number; false with error() set otherwise.
    bool start(QSize screen = QSize(1280, 900));
    QString error() const { return _error; }
    QString name() const { return _name; }  // ":N"

    // The mapped top-level windows of process `pid`.
    QList<Window> windowsOf(qint64 pid);
    QRect geometry(Window window);
    void setGeometry(Window window, const QRect &rect);
    void focus(Window window);
    // What the close button of a window manager does.
    void requestClose(Window window);
    // A plain window of this test, mapped at `rect` on top of the others.
    Window createWindow(const QRect &rect);
    // Whether `upper` is stacked above `lower`.
    bool isAbove(Window upper, Window lower);
    // What the window shows now (a null image when it cannot be read).
    QImage capture(Window window);

private:
    std::uint32_t atom(const char *name);

    QProcess _server;
    xcb_connection_t *_connection = nullptr;
    Window _root = 0;
    QString _name;
    QString _error;
};
