# Shared set-up for scripts/run and scripts/test: installs what is missing, safe to run again.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-translations-l10n qt6-image-formats-plugins libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libqrencode-dev
  libcpp-httplib-dev libssl-dev libzbar-dev
  gnome-keyring dbus dbus-bin libsecret-tools python3-gi xvfb xauth openssl
  at-spi2-core xdotool libxcb1-dev desktop-file-utils appstream file
  python3-pyatspi gir1.2-atspi-2.0 python3-gi x11-apps x11-xserver-utils
)
# Only scripts/package needs these.
PACKAGING_PACKAGES=(dpkg-dev lintian)
# Only scripts/fuzz needs these: clang with libFuzzer and the sanitizer run-times.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

die() { echo "error: $*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root rights to run: $* (install sudo or run as root)"
  fi
}

# ensure_packages [more packages...]
ensure_packages() {
  local missing=()
  for p in "${DEBIAN_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    command -v apt-get >/dev/null || die "missing packages (${missing[*]}) and no apt-get: this set-up expects Debian 12"
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
      || die "apt-get could not install: ${missing[*]}"
  fi
}

ensure_npm() {
  # Debian's nodejs and npm, unless a Node.js with npm is already installed another way.
  command -v npm >/dev/null && return
  echo "Installing: nodejs npm"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm \
    || die "apt-get could not install nodejs and npm"
}

ensure_node_modules() {
  ensure_npm
  local stamp="$ROOT/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$ROOT/package-lock.json" -nt "$stamp" ]; then
    echo "Installing the font packages (npm ci)"
    (cd "$ROOT" && npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed"
  fi
}

# configure_and_build BUILD_DIR [cmake args...]
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null || die "cmake configure failed"
  cmake --build "$dir" -j"$(nproc)" || die "build failed"
}
