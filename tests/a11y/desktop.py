"""A private desktop for the screen-reader lane, and what a screen reader hears of a program on it.

The lane runs under dbus-run-session and tests/storage/run_with_keyring.sh, so this process has
a private session bus with a throw-away Secret Service. Here it adds, on that bus and beside it:
an Xvfb display, the AT-SPI bus (activated through org.a11y.Bus, as on a desktop), a settings
portal whose answers the test sets, and the development server. It reads the program the way
Orca does, through libatspi: it registers for the focus, showing and window events (Qt's bridge
sends only events someone registered for), takes the source of the last focus event as the
focused object, and reads roles by their AT-SPI names, names and descriptions.

Nothing here sleeps for a fixed time: every wait is for a condition, with a generous deadline.
"""

import json
import os
import re
import select
import subprocess
import tempfile
import time

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, Gio, GLib
except (ImportError, ValueError) as missing:
    raise SystemExit("libatspi for Python is missing (%s): install python3-pyatspi (scripts/test does)" % missing)

DEADLINE = 30.0  # seconds; generous, CI runs this on two busy cores
STEP = 0.02


class LaneError(AssertionError):
    pass


def pump(seconds=0.0):
    """Runs the GLib main loop (AT-SPI events, the portal's calls) for about `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(STEP)


def wait_for(condition, what, deadline=DEADLINE):
    """Pumps events until `condition()` gives something true; returns it, or fails naming `what`."""
    end = time.monotonic() + deadline
    while True:
        pump()
        result = condition()
        if result:
            return result
        if time.monotonic() >= end:
            raise LaneError("waited %.0f s for %s" % (deadline, what))
        time.sleep(STEP)


class Catalogue:
    """The program's own texts, so the checks name what a user hears in either language."""

    def __init__(self, source_dir, language):
        path = os.path.join(source_dir, "app/core/localization/i18n", language + ".json")
        with open(path, encoding="utf-8") as f:
            self._texts = json.load(f)

    def __call__(self, key):
        return self._texts[key]


# --- The display -----------------------------------------------------------------------------

class Display:
    """Xvfb on a free display number; -noreset keeps the resources (Xft.dpi) between clients."""

    def __init__(self, size=(1280, 900), dpi=None):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + DEADLINE
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise LaneError("Xvfb did not start (is the package xvfb installed?)")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        if dpi:
            # The desktop's text size as X11 desktops publish it.
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=("Xft.dpi: %d\n" % dpi).encode(),
                           env=self.env, check=True)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "15", text], env=self.env, check=True)

    def park_pointer(self):
        """Out of the way: no hover, no tooltip."""
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=self.env, check=True)

    def window_of(self, pid):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=self.env, capture_output=True, text=True)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def focus(self, window):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, check=True)

    def snapshot(self, window, box=None):
        """The window's pixels (xwd's dump), or only those of `box` (x, y, w, h in the window)."""
        dump = subprocess.run(["xwd", "-silent", "-id", window], env=self.env, capture_output=True,
                              check=True).stdout
        return crop_xwd(dump, box) if box else dump

    def png(self, window, path):
        """A screenshot a person can look at (needs ImageMagick's convert; skipped without it)."""
        dump = subprocess.run(["xwd", "-silent", "-id", window], env=self.env, capture_output=True,
                              check=True).stdout
        try:
            subprocess.run(["convert", "xwd:-", path], input=dump, check=True, capture_output=True)
            return True
        except (OSError, subprocess.CalledProcessError):
            return False

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


def crop_xwd(dump, box):
    """The pixel rows of `box` from an xwd dump of a 24/32-bit window (header fields big-endian)."""
    header = [int.from_bytes(dump[i:i + 4], "big") for i in range(0, 100, 4)]
    header_size, width, height, bytes_per_line, ncolors = header[0], header[4], header[5], header[12], header[19]
    start = header_size + ncolors * 12
    x, y, w, h = box
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    rows = []
    for row in range(y0, y1):
        offset = start + row * bytes_per_line
        rows.append(dump[offset + x0 * 4:offset + x1 * 4])
    return b"".join(rows)


# --- The settings portal -------------------------------------------------------------------------

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


class SettingsPortal:
    """org.freedesktop.portal.Settings on this session bus, as xdg-desktop-portal serves it, with
    the settings the test gives (namespace -> key -> GLib.Variant)."""

    PATH = "/org/freedesktop/portal/desktop"

    def __init__(self, settings):
        self.settings = settings
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        info = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML).interfaces[0]
        self.registration = self.bus.register_object(self.PATH, info, self._call, self._property, None)
        owned = []
        self.owner = Gio.bus_own_name_on_connection(
            self.bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
            lambda *_: owned.append(True), lambda *_: owned.append(False))
        wait_for(lambda: owned, "the test portal's bus name")
        if not owned[0]:
            raise LaneError("another settings portal runs on this bus")

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "ReadAll":
            wanted = parameters.unpack()[0]
            found = {ns: keys for ns, keys in self.settings.items() if not wanted or ns in wanted}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (found,)))
            return
        namespace, key = parameters.unpack()
        value = self.settings.get(namespace, {}).get(key)
        if value is None:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
        elif method == "Read":  # the old call wraps the value once more
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
        else:
            invocation.return_value(GLib.Variant("(v)", (value,)))

    def _property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    def change(self, namespace, key, value):
        self.settings.setdefault(namespace, {})[key] = value
        self.bus.emit_signal(None, self.PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                             GLib.Variant("(ssv)", (namespace, key, value)))
        self.bus.flush_sync(None)


# --- The development server ----------------------------------------------------------------------

class DevServer:
    def __init__(self, binary, port):
        self.log = tempfile.NamedTemporaryFile(prefix="devserver-", suffix=".log")
        self.process = subprocess.Popen([binary, "--port", str(port)], stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        line = ""
        end = time.monotonic() + DEADLINE
        while "listening on" not in line:
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, end - time.monotonic()))
            line = self.process.stdout.readline() if ready else ""
            if not line:
                raise LaneError("the development server did not come up on port %d (taken?)" % port)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


# --- What a screen reader hears ------------------------------------------------------------------

class Heard:
    """One accessible object as Orca presents it: role, name, description."""

    def __init__(self, accessible):
        self.accessible = accessible
        self.role = safe(accessible.get_role_name) or ""
        self.name = safe(accessible.get_name) or ""
        self.description = safe(accessible.get_description) or ""

    def __repr__(self):
        said = "%s %r" % (self.role, self.name)
        return said + (" (%r)" % self.description if self.description else "")

    def says(self, role, name):
        return self.role == role and self.name == name


def safe(call, default=None):
    try:
        return call()
    except GLib.Error:
        return default


class ScreenReader:
    """Listens to the AT-SPI bus of this session like Orca: focus, showing and window events."""

    EVENTS = ("object:state-changed:focused", "object:state-changed:showing", "window:activate",
              "window:create", "object:children-changed:add")

    def __init__(self):
        Atspi.init()
        self.focus_events = []   # sources of object:state-changed:focused with detail1 = 1
        self.shown = []          # sources of showing = 1, window:create and children added
        self.listener = Atspi.EventListener.new(self._event)
        for name in self.EVENTS:
            self.listener.register(name)

    def _event(self, event):
        if event.type == "object:state-changed:focused":
            if event.detail1 == 1:
                self.focus_events.append(event.source)
        elif event.type == "object:state-changed:showing":
            if event.detail1 == 1:
                self.shown.append(event.source)
        elif event.type == "object:children-changed:add":
            child = event.any_data if isinstance(event.any_data, Atspi.Accessible) else None
            if child is not None:
                self.shown.append(child)
        else:
            self.shown.append(event.source)

    def application(self, pid):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and safe(app.get_process_id) == pid:
                return app
        return None

    def focused(self):
        """What Orca would present as the locus of focus: the last object to report focus."""
        return Heard(self.focus_events[-1]) if self.focus_events else None

    def focus_count(self):
        return len(self.focus_events)

    def next_focus(self, since, deadline=DEADLINE):
        """The object of the first focus event after `since` events, or None when none came."""
        try:
            wait_for(lambda: len(self.focus_events) > since, "a focus event", deadline)
        except LaneError:
            return None
        # Let a burst settle on its last object, as the focus does.
        pump(0.05)
        return Heard(self.focus_events[-1])


def descendants(accessible, depth=0):
    if accessible is None or depth > 60:
        return
    yield accessible
    for i in range(safe(accessible.get_child_count, 0) or 0):
        yield from descendants(safe(lambda: accessible.get_child_at_index(i)), depth + 1)


def showing(accessible):
    states = safe(accessible.get_state_set)
    return states is not None and states.contains(Atspi.StateType.SHOWING)


def find(app, role, name):
    for node in descendants(app):
        if safe(node.get_role_name) == role and safe(node.get_name) == name and showing(node):
            return node
    return None


def named(app, name):
    for node in descendants(app):
        if safe(node.get_name) == name and showing(node):
            return node
    return None


def extents(accessible):
    box = accessible.get_extents(Atspi.CoordType.WINDOW)
    return box.x, box.y, box.width, box.height


# --- The program -------------------------------------------------------------------------------

class Client:
    """The real program on the display, with Qt's AT-SPI bridge always on."""

    def __init__(self, binary, display, reader, language="en"):
        env = dict(display.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   LANG="en_US.UTF-8" if language == "en" else "hu_HU.UTF-8", LANGUAGE=language)
        env.pop("LC_ALL", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.display = display
        self.reader = reader
        self.process = subprocess.Popen([binary], env=env)
        self.window = wait_for(lambda: self.alive() and display.window_of(self.process.pid), "the window")
        self.app = wait_for(lambda: self.alive() and reader.application(self.process.pid),
                            "the program on the accessibility bus")
        display.focus(self.window)

    def alive(self):
        if self.process.poll() is not None:
            raise LaneError("the program ended with %s" % self.process.returncode)
        return True

    def shows(self, role, name):
        return find(self.app, role, name)

    def wait_shows(self, role, name, what=None):
        return wait_for(lambda: self.alive() and find(self.app, role, name), what or "%s %r" % (role, name))

    def wait_named(self, name, what=None):
        return wait_for(lambda: self.alive() and named(self.app, name), what or repr(name))

    def tab_to(self, role, name, limit=60, backwards=False):
        """Tabs until the focus event names that object; returns what was heard on the way."""
        heard = []
        current = self.reader.focused()
        if current and current.says(role, name):
            return heard
        for _ in range(limit):
            before = self.reader.focus_count()
            self.display.key("shift+Tab" if backwards else "Tab")
            current = self.reader.next_focus(before, deadline=5)
            heard.append(current)
            if current and current.says(role, name):
                return heard
        raise LaneError("Tab never reached %s %r; heard: %s" % (role, name, heard))

    def walk(self, limit=60):
        """Tabs once round the window, from the focus now to where it comes back: what was heard
        at each stop (None for a Tab after which no object reported the focus)."""
        stops = []
        for _ in range(limit):
            before = self.reader.focus_count()
            self.display.key("Tab")
            heard = self.reader.next_focus(before, deadline=5)
            if heard and stops and stops[0] and heard.accessible == stops[0].accessible:
                return stops
            stops.append(heard)
            if heard is None and len(stops) >= 2 and stops[-2] is None:
                break  # the focus went where nothing reports it
        return stops

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def totp(secret, at=None):
    """The current six-digit code of a base32 secret (RFC 6238, SHA-1, 30 s)."""
    import base64
    import hashlib
    import hmac
    import struct
    key = base64.b32decode(secret.upper() + "=" * (-len(secret) % 8))
    counter = int((time.time() if at is None else at) // 30)
    digest = hmac.new(key, struct.pack(">Q", counter), hashlib.sha1).digest()
    offset = digest[-1] & 0x0F
    code = (struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF) % 1000000
    return "%06d" % code


def words(text):
    return re.sub(r"\s+", " ", text or "").strip()
