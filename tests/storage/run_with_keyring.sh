#!/usr/bin/env bash
# Runs a test program against a throw-away Secret Service: a gnome-keyring-daemon with its own
# temporary HOME and an unlocked, empty "login" keyring, on the private session bus that
# dbus-run-session created for this run. The developer's own keyring is never touched.
#
#   dbus-run-session -- run_with_keyring.sh [--encrypted|--scripted] TEST-PROGRAM [ARGS...]
#
# --encrypted: the "login" keyring is password-protected instead (unlocked at start), so a test can
# lock it; unlocking then needs a prompt, which nobody can answer here.
# --scripted: no keyring daemon at all; the test starts its own Secret Service
# (tests/storage/test_secret_service.py, whose prompts it answers), with the same throw-away HOME.
set -uo pipefail

encrypted=""
scripted=""
if [ "${1:-}" = "--encrypted" ]; then
  encrypted=1
  shift
elif [ "${1:-}" = "--scripted" ]; then
  scripted=1
  shift
fi

if [ $# -lt 1 ]; then
  echo "usage: dbus-run-session -- $0 TEST-PROGRAM [ARGS...]" >&2
  exit 2
fi
if [ -z "$scripted" ] && ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "gnome-keyring-daemon is not installed: install the package gnome-keyring (scripts/test does)." >&2
  exit 1
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "No private session bus: run this script under dbus-run-session." >&2
  exit 1
fi
# A fresh bus of dbus-run-session has no well-known names yet. Any other bus is someone's
# desktop session, whose keyring and activation environment must stay untouched.
other_names="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.ListNames 2>/dev/null | sed -n 's/^ *string "\([^:][^"]*\)"$/\1/p' | grep -v '^org\.freedesktop\.DBus$')"
if [ -n "$other_names" ]; then
  echo "The session bus is not a private one (it has: $(echo $other_names)); run this script under dbus-run-session." >&2
  exit 1
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/merovane-keyring.XXXXXX")" || exit 1
daemon_pid=""
cleanup() {
  if [ -n "$daemon_pid" ]; then
    kill "$daemon_pid" 2>/dev/null
    wait "$daemon_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
# QtKeychain picks its back end from the desktop; with none named it uses the Secret Service.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_KEYRING_CONTROL

keyrings="$XDG_DATA_HOME/keyrings"
mkdir -p "$keyrings" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$keyrings" "$XDG_RUNTIME_DIR"
if [ -z "$encrypted" ] && [ -z "$scripted" ]; then
# A plain-text keyring is stored unencrypted and is never locked: no password prompt.
cat > "$keyrings/login.keyring" <<'KEYRING'
[keyring]
display-name=login
ctime=0
mtime=0
lock-on-idle=false
lock-after=false
KEYRING
chmod 600 "$keyrings/login.keyring"
printf 'login' > "$keyrings/default"
fi

# Anything the bus starts on demand (a second keyring daemon, a prompter) gets the same
# throw-away home instead of the environment dbus-run-session was started with.
if ! dbus-update-activation-environment HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; then
  echo "Could not set the session bus's activation environment; not starting, to keep away from the real keyring." >&2
  exit 1
fi

if [ -n "$scripted" ]; then
  "$@"
  exit $?
fi

if [ -n "$encrypted" ]; then
  # The unlock prompt must fail at once, never wait on a screen for someone to answer it.
  unset DISPLAY WAYLAND_DISPLAY
  dbus-update-activation-environment DISPLAY= WAYLAND_DISPLAY= || exit 1
fi
if [ -z "$encrypted" ]; then
  gnome-keyring-daemon --start --foreground --components=secrets > "$scratch/daemon.log" 2>&1 &
else
  # --unlock creates the login keyring with the password read from standard input, unlocked.
  printf 'throw-away-%s' "$RANDOM" | gnome-keyring-daemon --unlock --foreground --components=secrets \
    > "$scratch/daemon.log" 2>&1 &
fi
daemon_pid=$!

has_secret_service() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
ready=""
for _ in $(seq 100); do
  if has_secret_service; then ready=1; break; fi
  if ! kill -0 "$daemon_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "gnome-keyring-daemon did not provide the Secret Service within 10 s. Its output:" >&2
  cat "$scratch/daemon.log" >&2
  exit 1
fi

"$@"
exit $?
