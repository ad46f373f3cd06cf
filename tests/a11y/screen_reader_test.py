"""What a screen reader hears of the real program on a real X display.

The program as users get it (built against the development server's loopback port), on Xvfb, in
this run's own D-Bus session with the AT-SPI bus, a throw-away Secret Service and a settings
portal whose answers the test sets. It is read as Orca reads it (desktop.py): the source of the
last focus event is what is announced, by its AT-SPI role name, its name and its description.

Two program starts:
- a new user's session in English: the Tab walks over login, home and the profile, a refused
  sign-in's message, the sessions' revoke buttons, the two-factor dialogs' focus and code field,
  where the focus goes when a dialog closes, and the desktop's "no animations" and its dark
  appearance switched on and off again while the program runs;
- a second start in Hungarian, with the desktop asking for no animations from the start: the
  signed-in user's profile at rest, the code field and the revoke buttons in that language.

    screen_reader_test.py --client PROGRAM --devserver SERVER --port PORT --source SOURCE_DIR
"""

import argparse
import contextlib
import sys
import time
import unittest

from desktop import (Catalogue, Client, DevServer, Display, GLib, Heard, LaneError, ScreenReader,
                     SettingsPortal, extents, pump, totp, wait_for)

ARGS = None
GNOME = "org.gnome.desktop.interface"
APPEARANCE = "org.freedesktop.appearance"
DEMO_EMAIL = "demo@merovane.test"
DEMO_PASSWORD = "Demo1234!"
# The demo account's other devices, most recently seen first, as the server lists them.
OTHER_DEVICES = ["iPhone 15 (iOS 17.4)", "DESKTOP-7KQ2M (Windows 11 Pro)", "Okostévé", "Chrome 123 (web)"]
QUIET = 1.0  # seconds without a focus event after which the focus counts as settled

# Checks switched off until the program does what they ask, each with what it waits for. They are
# not run at all (reported as skipped with this note); remove an entry once its fix has landed.
DISABLED = {}


def settled_focus(reader, what):
    """The focus once it has stopped moving: no focus event for QUIET seconds (a dialog's entrance
    and the steps after it are over by then)."""
    state = {"count": -1, "since": 0.0}

    def quiet():
        if reader.focus_count() != state["count"]:
            state["count"], state["since"] = reader.focus_count(), time.monotonic()
            return None
        return reader.focused() if time.monotonic() - state["since"] >= QUIET else None

    return wait_for(quiet, what)


def brightness(pixels):
    """The mean of the colour bytes of xwd pixels (blue, green, red and one unused byte each)."""
    values = [b for i, b in enumerate(pixels) if i % 4 != 3]
    return sum(values) // max(1, len(values))


def text_of(accessible):
    return accessible.get_text(0, -1)


class Lane(unittest.TestCase):
    """Shared set-up: the display, the portal, the server and the reader live for the whole run."""

    display = portal = server = reader = None

    @classmethod
    def setUpClass(cls):
        if Lane.display is None:
            Lane.display = Display()
            Lane.portal = SettingsPortal({GNOME: {"enable-animations": GLib.Variant("b", True)}})
            Lane.server = DevServer(ARGS.devserver, ARGS.port)
            Lane.reader = ScreenReader()
            Lane.display.park_pointer()

    def check(self, title):
        """One check, reported by its title; written `with self.check(title), self.enabled():` so
        that a disabled one is skipped, not run (enabled() stops it before its body)."""
        self._title = title
        return self.subTest(title)

    @contextlib.contextmanager
    def enabled(self):
        if self._title in DISABLED:
            raise unittest.SkipTest("switched off until " + DISABLED[self._title])
        yield

    def start(self, language):
        client = Client(ARGS.client, self.display, self.reader, language)
        self.addCleanup(client.close)
        return client

    def expect_walk(self, heard, expected, where):
        """The stops of a Tab walk, from the expected first one round, as (role, name[, description])."""
        said = [(h.role, h.name, h.description) if h else None for h in heard]
        first = expected[0]
        for i, stop in enumerate(said):
            if stop and stop[:2] == first[:2]:
                said = said[i:] + said[:i]
                break
        # What was heard, stop by stop, for whoever reads the log.
        print("\nThe Tab walk over %s:" % where)
        for stop in said:
            print("  %s" % (" | ".join(repr(part) for part in stop if part) if stop else "(nothing)"))
        shown = [stop[:len(want)] if stop else None for stop, want in zip(said, expected)] + said[len(expected):]
        self.assertEqual(shown, list(expected), "the Tab walk over %s" % where)

    # -- what the profile's stops say ------------------------------------------------------

    def revoke_stops(self, t):
        return [("push button", t("sessions.revoke"), device) for device in OTHER_DEVICES]

    def header_box(self, client, t):
        """The avatar and its glow, in window coordinates: the part of the header that pulses."""
        avatar = client.wait_shows("push button", t("profile.changeAvatar"))
        x, y, w, h = extents(avatar)
        return (x - 24, y - 24, w + 48, h + 48)

    def still(self, client, box, seconds):
        """Whether the pixels of `box` stay the same for `seconds` (a full cycle of the pulse)."""
        first = self.display.snapshot(client.window, box)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            pump(0.1)
            if self.display.snapshot(client.window, box) != first:
                return False
        return True

    def moves(self, client, box):
        first = self.display.snapshot(client.window, box)
        try:
            wait_for(lambda: self.display.snapshot(client.window, box) != first, "the header to move")
            return True
        except LaneError:
            return False


class NewUserInEnglish(Lane):
    def test_session(self):
        t = Catalogue(ARGS.source, "en")
        reader, display = self.reader, self.display
        client = self.start("en")

        # -- Login ----------------------------------------------------------------------------
        client.wait_shows("push button", t("auth.login"), "the login screen")
        with self.check("login walk"), self.enabled():
            self.expect_walk(client.walk(), [
                ("text", t("common.email")),
                ("password text", t("auth.password")),
                ("push button", t("auth.showPassword")),
                ("push button", t("auth.forgotPassword")),
                ("push button", t("auth.login")),
                ("push button", t("auth.registerCta")),
            ], "login")

        client.tab_to("text", t("common.email"))
        display.type(DEMO_EMAIL)
        client.tab_to("password text", t("auth.password"))
        display.type("not-the-password")
        seen = len(reader.shown)
        display.key("Return")
        # The refusal's message shows, whatever it is announced as.
        message = wait_for(lambda: next((Heard(a) for a in reader.shown[seen:] if Heard(a).name), None),
                           "the refused sign-in's message")
        with self.check("a refused sign-in is announced as an alert"), self.enabled():
            alert = wait_for(lambda: next((Heard(a) for a in reader.shown[seen:]
                                           if Heard(a).role in ("alert", "notification")), None),
                             "an alert after a refused sign-in (heard %r)" % message)
            self.assertTrue(alert.name or message.name, "the alert has no text: %r" % alert)

        client.tab_to("password text", t("auth.password"))
        display.key("ctrl+a")
        display.type(DEMO_PASSWORD)
        display.key("Return")

        # -- Home -----------------------------------------------------------------------------
        client.wait_shows("push button", t("home.logout"), "the home screen")
        with self.check("home walk"), self.enabled():
            self.expect_walk(client.walk(), [
                ("push button", t("home.profile")),
                ("push button", t("home.logout")),
            ], "home")

        # -- Profile --------------------------------------------------------------------------
        client.tab_to("push button", t("home.profile"))
        display.key("space")
        client.wait_named(t("profile.changeAvatar"), "the profile")
        client.wait_named(OTHER_DEVICES[-1], "the sessions list")
        with self.check("profile walk, each revoke button with its device"), self.enabled():
            self.expect_walk(client.walk(), [
                ("push button", "Back"),  # Qt's own text for the back control
                ("push button", t("profile.changeAvatar")),
                ("push button", t("profile.name")),
                ("push button", t("profile.emailAddress")),
                ("push button", t("profile.changePassword")),
                ("check box", t("profile.twoFactor")),
                ("push button", t("sessions.refresh")),
            ] + self.revoke_stops(t) + [
                ("push button", t("sessions.revokeOthers")),
                ("combo box", t("profile.theme")),
                ("combo box", t("profile.language")),
                ("push button", t("home.logout")),
            ], "the profile")

        # -- Two-factor set-up ----------------------------------------------------------------
        client.tab_to("check box", t("profile.twoFactor"))
        display.key("space")
        key = client.wait_shows("text", t("twoFactor.manualKey"), "the set-up view")
        try:
            with self.check("two-factor set-up: the code field has the focus once the set-up view shows"), self.enabled():
                focused = settled_focus(reader, "the focus in the set-up dialog")
                self.assertEqual((focused.role, focused.name), ("text", t("twoFactor.codeRequired")),
                                 "what the focus says once the set-up view shows")
            with self.check("two-factor set-up: the code field is a text field named by its purpose"), self.enabled():
                client.tab_to("text", t("twoFactor.codeRequired"))
            # The user types the code into the field and turns two-factor authentication on.
            code = totp(text_of(key))
            display.type(code)
            field = client.wait_shows("text", t("twoFactor.codeRequired"))
            self.assertEqual(text_of(field), code, "the six digits typed into the code field")
            client.tab_to("push button", t("twoFactor.enable"))
            display.key("space")
            client.wait_shows("push button", t("twoFactor.done"), "the recovery codes")
            with self.check("two-factor set-up: the recovery view's first control has the focus"), self.enabled():
                focused = settled_focus(reader, "the focus in the recovery view")
                self.assertEqual((focused.role, focused.name), ("push button", t("twoFactor.copyAll")))
            client.tab_to("push button", t("twoFactor.done"))
            display.key("space")
            with self.check("two-factor set-up: the focus returns to the switch"), self.enabled():
                focused = settled_focus(reader, "the focus after the dialog closed")
                self.assertEqual((focused.role, focused.name), ("check box", t("profile.twoFactor")))
        finally:
            # Whatever failed above, the profile is left without a dialog for the checks below.
            for button in (t("twoFactor.done"), t("common.cancel")):
                if client.shows("push button", button):
                    client.tab_to("push button", button)
                    display.key("space")
            wait_for(lambda: not client.shows("text", t("twoFactor.manualKey"))
                     and not client.shows("push button", t("twoFactor.done")), "the set-up dialog to close")

        with self.check("two-factor disable: the code field has the focus, Escape closes"), self.enabled():
            client.tab_to("check box", t("profile.twoFactor"))
            display.key("space")
            client.wait_named(t("twoFactor.disableTitle"), "the disable dialog (is two-factor authentication on?)")
            focused = settled_focus(reader, "the focus in the disable dialog")
            self.assertEqual((focused.role, focused.name), ("text", t("twoFactor.codeRequired")))
            display.key("Escape")
            focused = settled_focus(reader, "the focus after Escape")
            self.assertEqual((focused.role, focused.name), ("check box", t("profile.twoFactor")))

        with self.check("the dialogs are announced as dialogs named by their title"), self.enabled():
            client.tab_to("check box", t("profile.twoFactor"))
            display.key("space")
            dialog = client.wait_named(t("twoFactor.disableTitle"))
            try:
                self.assertEqual(Heard(dialog).role, "dialog")
            finally:
                display.key("Escape")
                wait_for(lambda: not client.shows(Heard(dialog).role, t("twoFactor.disableTitle")), "the dialog to close")

        # -- Less motion, asked for while the program runs --------------------------------------
        with self.check("the desktop's 'no animations' stills the header, and lifting it moves it again"), self.enabled():
            client.tab_to("push button", t("profile.changeAvatar"))  # in view, and no caret blinks
            display.park_pointer()
            box = self.header_box(client, t)
            self.assertTrue(self.moves(client, box), "the header does not move with animations on")
            self.portal.change(GNOME, "enable-animations", GLib.Variant("b", False))
            # The pulse rests at once; two seconds and a half cover a whole swing of it.
            wait_for(lambda: self.still(client, box, 0.3), "the header to come to rest")
            self.assertTrue(self.still(client, box, 2.5), "the header moves with animations off")
            self.portal.change(GNOME, "enable-animations", GLib.Variant("b", True))
            self.assertTrue(self.moves(client, box), "the header stays still after animations came back")

        # -- The system's appearance, changed while the program runs (the theme follows it) ------
        with self.check("the desktop's dark appearance darkens the window, and light brings it back"), self.enabled():
            self.addCleanup(self.portal.change, APPEARANCE, "color-scheme", GLib.Variant("u", 0))
            box = (0, 120, 8, 8)  # the window's background, left of the profile's column
            light = display.snapshot(client.window, box)
            self.portal.change(APPEARANCE, "color-scheme", GLib.Variant("u", 1))
            wait_for(lambda: brightness(display.snapshot(client.window, box)) < brightness(light) / 2,
                     "the window to turn dark (%d before)" % brightness(light))
            self.portal.change(APPEARANCE, "color-scheme", GLib.Variant("u", 2))
            wait_for(lambda: display.snapshot(client.window, box) == light, "the window to turn light again")


class SignedInUserInHungarian(Lane):
    def test_session(self):
        t = Catalogue(ARGS.source, "hu")
        reader, display = self.reader, self.display
        # No animations from the start: the program reads the portal as it starts.
        self.portal.change(GNOME, "enable-animations", GLib.Variant("b", False))
        self.addCleanup(self.portal.change, GNOME, "enable-animations", GLib.Variant("b", True))
        client = self.start("hu")
        client.wait_shows("push button", t("home.logout"), "the home screen of the stored session")
        client.tab_to("push button", t("home.profile"))
        display.key("space")
        client.wait_named(OTHER_DEVICES[-1], "the sessions list")

        with self.check("at rest from the start"), self.enabled():
            client.tab_to("push button", t("profile.changeAvatar"))
            display.park_pointer()
            self.assertTrue(self.still(client, self.header_box(client, t), 2.5),
                            "the header moves though the desktop asked for no animations")

        with self.check("revoke buttons in Hungarian"), self.enabled():
            client.tab_to("push button", t("sessions.refresh"))
            heard = client.tab_to("push button", t("sessions.revokeOthers"))[:-1]
            self.assertEqual([(h.role, h.name, h.description) if h else None for h in heard], self.revoke_stops(t))

        with self.check("the two-factor code field in Hungarian"), self.enabled():
            # Turned on in the English session: the switch opens the disable dialog.
            client.tab_to("check box", t("profile.twoFactor"))
            display.key("space")
            client.wait_named(t("twoFactor.disableTitle"), "the disable dialog")
            focused = settled_focus(reader, "the focus in the disable dialog")
            self.assertEqual((focused.role, focused.name), ("text", t("twoFactor.codeRequired")))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--devserver", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    finally:
        for part in (Lane.server, Lane.display):
            if part is not None:
                part.close()
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
