#!/usr/bin/env bash
# Cross-builds the Windows program (tarnwick.exe) and its tests with
# mingw-w64, installing what is missing first.
#   bash tools/build-windows.sh          builds build-windows/tarnwick.exe
#   bash tools/build-windows.sh --test   also runs the Windows tests under Wine
#   TARNWICK_WINDOWS_BUILD_DIR   build folder (default: build-windows)
#   TARNWICK_WINDOWS_CMAKE_ARGS  extra arguments for cmake's configure step
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++-mingw-w64-x86-64-posix libgtest-dev
  # Wine and what it loads for windows and OpenGL on X.
  wine wine64 libgl1 libgl1-mesa-dri libxrandr2 libxi6 libxcomposite1 libxinerama1 libxcursor1 libxrender1
  fonts-liberation2
  # The tests' virtual display, window manager, key events, screenshots and
  # the reading of the text they show.
  xvfb xauth openbox xdotool x11-utils wmctrl imagemagick tesseract-ocr tesseract-ocr-eng
  # The helper that changes the virtual screen's resolution, built by a test.
  gcc libc6-dev libx11-dev libxrandr-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -ne 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build="${TARNWICK_WINDOWS_BUILD_DIR:-build-windows}"
extra="${TARNWICK_WINDOWS_CMAKE_ARGS:-}"
if [ -n "${CI:-}" ]; then extra="$extra -DTARNWICK_WERROR=ON"; fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $extra >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "built $build/tarnwick.exe"

if [ "${1:-}" = --test ]; then
  exec bash tools/test-windows.sh "$build"
fi
