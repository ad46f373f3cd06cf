/*
 * Runs an Xvfb server as a child process and acts on it through an xcb connection of its own, so
 * that a test can see and steer another program's windows from outside. start() has to succeed
 * first: it sets the connection and the root window that the other methods use unchecked. Queries
 * send a request, block for the reply and free it, since xcb hands over a malloc'ed block.
 * Commands only send and flush, so their effect shows in later queries and a refusal by the server
 * is not reported to the caller.
 */
#include "x_display.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

XDisplay::XDisplay() = default;

XDisplay::~XDisplay()
{
    // A connection that failed in start() is kept as well and released here, as xcb requires even
    // for one in error.
    if (_connection)
        xcb_disconnect(_connection);
    if (_server.state() != QProcess::NotRunning) {
        _server.terminate();
        // Asks first and kills after 5 s. The last wait collects the killed process, so that
        // QProcess is not destroyed while its child still runs.
        if (!_server.waitForFinished(5000))
            _server.kill();
        _server.waitForFinished(5000);
    }
}

bool XDisplay::start(QSize screen)
{
    // -displayfd picks a free display number and writes it to our end of the pipe when ready.
    _server.setProgram(QStringLiteral("Xvfb"));
    // Descriptor 1 is standard output, which QProcess reads through a pipe. The default size gives
    // "1280x900x24"; capture() relies on that depth of 24.
    _server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    _server.start();
    if (!_server.waitForStarted(10000)) {
        _error = QStringLiteral("cannot start Xvfb (package xvfb): ") + _server.errorString();
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // The number may come in pieces, so only the newline marks it as complete. The loop also ends
    // after 20 s, or at once when the server has exited.
    while (!output.contains('\n') && !deadline.hasExpired() && _server.state() == QProcess::Running) {
        // At least 1 ms, also when the deadline passes between the check above and this call.
        _server.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += _server.readAllStandardOutput();
    }
    if (!output.contains('\n')) {
        _error = QStringLiteral("Xvfb did not report its display: ") + QString::fromLocal8Bit(_server.readAllStandardError());
        return false;
    }
    // An output of "99" and a newline becomes ":99", the form a client expects in DISPLAY.
    _name = QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    _connection = xcb_connect(_name.toLatin1().constData(), nullptr);
    // xcb_connect() returns an object even on failure, so the error has to be asked for; a null
    // check would find nothing.
    if (xcb_connection_has_error(_connection)) {
        _error = QStringLiteral("cannot connect to ") + _name;
        return false;
    }
    _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
    return true;
}

std::uint32_t XDisplay::atom(const char *name)
{
    // The 0 asks the server to create the atom if nobody has used the name yet, so the result is
    // XCB_ATOM_NONE only when the request itself fails.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(_connection, xcb_intern_atom(_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint32_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

QList<XDisplay::Window> XDisplay::windowsOf(qint64 pid)
{
    QList<Window> windows;
    const std::uint32_t pidAtom = atom("_NET_WM_PID");
    // Only direct children of the root are looked at. That finds top-level windows because no
    // window manager has put frames around them.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(_connection, xcb_query_tree(_connection, _root), nullptr);
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(_connection, xcb_get_window_attributes(_connection, children[i]), nullptr);
        // A window can vanish between the two requests; its reply is then null and it is skipped
        // like an unmapped one.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            continue;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            _connection, xcb_get_property(_connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // One 32-bit value is expected. A window without the property, or with one of another
        // type, yields a length of 0 and is passed over before the value is read.
        if (property && xcb_get_property_value_length(property) == 4
            && *static_cast<std::uint32_t *>(xcb_get_property_value(property)) == std::uint32_t(pid))
            windows.append(children[i]);
        std::free(property);
    }
    std::free(tree);
    return windows;
}

QRect XDisplay::geometry(Window window)
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(_connection, xcb_get_geometry(_connection, window), nullptr);
    if (!geometry)
        return QRect();
    // The geometry reply gives a position relative to the parent, so the window's own origin is
    // translated to the root. The parent-relative position is only the fallback when that fails.
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        _connection, xcb_translate_coordinates(_connection, window, _root, 0, 0), nullptr);
    const QRect rect(origin ? origin->dst_x : geometry->x, origin ? origin->dst_y : geometry->y, geometry->width,
                     geometry->height);
    std::free(origin);
    std::free(geometry);
    return rect;
}

void XDisplay::setGeometry(Window window, const QRect &rect)
{
    // The server takes the values in the order of the mask's bits, lowest first: x, y, width,
    // height. Changing the order here would move and resize the window wrongly.
    const std::uint32_t values[] = {std::uint32_t(rect.x()), std::uint32_t(rect.y()), std::uint32_t(rect.width()),
                                    std::uint32_t(rect.height())};
    xcb_configure_window(_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // xcb buffers requests; without the flush this one would wait for some later call.
    xcb_flush(_connection);
}

void XDisplay::focus(Window window)
{
    // The window must be viewable, or the server refuses the focus. If it is unmapped later, the
    // focus goes back to the pointer's root.
    xcb_set_input_focus(_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(_connection);
}

void XDisplay::requestClose(Window window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    // The type only says that this is a protocol message; the first data word says which one. The
    // program may then close the window or decline, so the caller has to wait for the outcome.
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(_connection);
}

XDisplay::Window XDisplay::createWindow(const QRect &rect)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
    const Window window = xcb_generate_id(_connection);
    // The server paints this background itself, so the window covers what is below it without any
    // drawing from here.
    const std::uint32_t values[] = {screen->black_pixel};
    xcb_create_window(_connection, XCB_COPY_FROM_PARENT, window, _root, std::int16_t(rect.x()), std::int16_t(rect.y()),
                      std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(_connection, window);
    xcb_flush(_connection);
    return window;
}

QImage XDisplay::capture(Window window)
{
    const QRect rect = geometry(window);
    // Also the case of a window that no longer exists, for which geometry() returns an empty
    // rectangle.
    if (rect.isEmpty())
        return {};
    // The server refuses to read a window that is unmapped or reaches past the screen's edge. The
    // reply is then null and the image stays null.
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        _connection,
        xcb_get_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(rect.width()),
                      std::uint16_t(rect.height()), ~0u),
        nullptr);
    QImage image;
    // Xvfb's 24-bit screens hold 32 bits a pixel, blue first: Qt's RGB32 on a little-endian machine.
    if (reply && reply->depth == 24
        && xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4)
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

bool XDisplay::isAbove(Window upper, Window lower)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(_connection, xcb_query_tree(_connection, _root), nullptr);
    if (!tree)
        return false;
    // Children come bottom first.
    int upperIndex = -1, lowerIndex = -1;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (children[i] == upper)
            upperIndex = i;
        if (children[i] == lower)
            lowerIndex = i;
    }
    std::free(tree);
    // Both must have been found. With the upper one at 2 and the lower one missing at -1,
    // comparing the indexes alone would give true.
    return upperIndex >= 0 && lowerIndex >= 0 && upperIndex > lowerIndex;
}
