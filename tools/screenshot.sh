#!/usr/bin/env bash
# Runs the demo on a virtual X server with a window manager, rolls the ball a
# little, and writes the client area to docs/screenshot.png.
#   TARNWICK_BIN  the program (default: build/tarnwick, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${TARNWICK_BIN:-}" ]; then
  TARNWICK_BIN="$root/build/tarnwick"
  if [ ! -x "$TARNWICK_BIN" ]; then
    cmake -S . -B build >/dev/null
    cmake --build build -j "$(nproc)" --target tarnwick
  fi
fi
export TARNWICK_BIN TARNWICK_SOURCE_DIR="$root"
command -v import >/dev/null || { echo "ImageMagick's import is needed: bash tools/setup-deps.sh" >&2; exit 1; }

# shellcheck source=../tests/lib/e2e.sh
source "$root/tests/lib/e2e.sh"
unset DISPLAY
start_display 1600x1200
start_app
wait_window
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
read -r x y w h < <(client_geometry)

# Roll forwards while turning left, so that the ball shows its rolling and the
# camera a little of its swing; then wait for the frame-rate line to settle.
sleep 1
xdotool keydown w keydown a; sleep 0.6; xdotool keyup a; sleep 0.6; xdotool keyup w
sleep 1.5

mkdir -p "$root/docs"
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$root/docs/screenshot.png"
xdotool keydown Escape; sleep 0.4; xdotool keyup Escape
for _ in $(seq 200); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[ "$status" = 0 ] || echo "warning: the demo ended with status $status" >&2
echo "wrote docs/screenshot.png (${w}x${h})"
