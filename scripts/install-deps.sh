#!/usr/bin/env bash
# Installs everything needed to build Tonvela and run every test layer on Debian.
# Safe to run repeatedly: apt-get skips what is already there, npm ci follows the lockfile.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/apt.sh

PKGS=(
  # build
  build-essential cmake pkg-config ninja-build git
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libkeybinder-3.0-dev libegl-dev
  nlohmann-json3-dev libsodium-dev libsoup-3.0-dev libglib2.0-dev-bin
  # https for the updater and the feed (libsoup's TLS comes from GIO's module)
  glib-networking
  librsvg2-bin
  # page build
  # nodejs and npm come with the machine image; see below
  # unit tests, format and fuzzing
  libgtest-dev googletest libbenchmark-dev clang clang-format libclang-rt-14-dev
  # page end to end
  chromium
  # real application layer
  xvfb xauth dbus dbus-x11 pulseaudio pulseaudio-utils webkit2gtk-driver xdotool x11-utils python3-xlib trayer xclip
  openbox xcompmgr locales
  python3-gi gir1.2-glib-2.0
  sox espeak-ng fonts-dejavu-core at-spi2-core
  # accessibility tree of the running program
  python3-pyatspi gir1.2-atspi-2.0
  # update tests: package signatures and the loopback https server's certificates
  minisign openssl
  # the Debian package and its checks
  dpkg-dev file lintian appstream desktop-file-utils
)

# The machine image ships Node.js 20 with npm; fall back to Debian's only where it is absent.
if ! command -v node >/dev/null 2>&1; then PKGS+=(nodejs npm); fi

install_missing "${PKGS[@]}"

# A Spanish locale, for the real program in Spanish (its decimal comma).
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  sudo=""; if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo localedef -i es_ES -f UTF-8 es_ES.UTF-8
fi

if [ -f ui/package-lock.json ]; then
  (cd ui && npm ci --no-audit --no-fund)
fi
