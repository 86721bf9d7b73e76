#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs to build, run and test.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libx11-dev libxrandr-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2
  libjpeg-dev libturbojpeg0-dev
  xfonts-base
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool x11-utils wmctrl x11-xserver-utils imagemagick
  # The install test: the icon generator, the desktop-entry and AppStream validators.
  python3 desktop-file-utils appstream
  valgrind
  sway wtype grim tesseract-ocr libegl-dev libwayland-dev libxkbcommon-dev
  # GNOME's title bar for SDL's Wayland windows (libdecor draws it), and the
  # error box on desktops without GTK's dialogs.
  libdecor-0-plugin-1-cairo zenity
  # The GNOME and KDE compositors the tests run headless: mutter with its
  # screen casts (PipeWire, read by GStreamer) and D-Bus remote control, and
  # KWin's virtual backend.
  mutter pipewire wireplumber dbus-daemon libglib2.0-bin libglib2.0-dev libxss-dev
  gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  kwin-wayland
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
