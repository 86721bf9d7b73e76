#!/usr/bin/env bash
# Frame rate of the same scene from the Linux program and from tarnwick.exe
# under Wine, each at its start-up window (960 x 540 on a 1920 x 1080
# virtual screen, vertical sync off), read from the overlay's own "FPS:"
# line. The two run one after the other, alternating, ROUNDS times; each
# reading is one second's count, taken after a warm-up. Prints each reading,
# the medians and the ratio Windows / Linux.
#   bash tools/wine-fps.sh [LINUX-BUILD] [WINDOWS-BUILD] [ROUNDS] [READINGS]
# A measurement, not a test: it fails only when a program does not start.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux_build="${1:-build}" windows_build="${2:-build-windows}" rounds="${3:-3}" readings="${4:-8}"

if [ -z "${TARNWICK_FPS_DISPLAY_READY:-}" ]; then
  export TARNWICK_FPS_DISPLAY_READY=1
  exec bash tools/with-display.sh bash "$0" "$@"
fi

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX" "$work/assets"
wineserver -p
wineboot -i >/dev/null 2>&1
cp "$root"/assets/*.jpg "$work/assets/"

# One reading: the first overlay line, binarised and read by OCR.
fps_now() {
  local w
  w=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
  # The client area's top-left corner: the child window under Wine, the
  # window itself on Linux.
  local geometry
  geometry=$(xwininfo -id "$w" -children | awk '/^ +0x.*[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ { print $NF; exit }')
  if [ -z "$geometry" ]; then
    geometry=$(xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print "+" x "+" y}')
  fi
  import -window root -crop "160x18$geometry" +repage "$work/line.png"
  convert "$work/line.png" -fx '(r>0.8 && g>0.8 && b<0.35) ? 0 : 1' -colorspace gray -scale 300% \
    -bordercolor white -border 20 "$work/line-text.png"
  tesseract "$work/line-text.png" - --psm 7 2>/dev/null | sed -n 's/^FPS: *\([0-9][0-9]*\).*/\1/p'
}

run() {  # run NAME COMMAND...: prints the readings
  local name=$1
  shift
  (cd "$work/assets" && exec "$@" >/dev/null 2>&1) &
  app=$!
  for _ in $(seq 600); do
    xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1 && break
    kill -0 "$app" 2>/dev/null || { echo "$name did not start" >&2; exit 1; }
    sleep 0.05
  done
  sleep 4  # warm-up: start-up work and the first seconds' counts
  for _ in $(seq "$readings"); do
    fps_now
    sleep 1
  done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1 || break
    sleep 0.05
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/linux" && : >"$work/windows"
for round in $(seq "$rounds"); do
  run linux "$root/$linux_build/tarnwick" | tee -a "$work/linux" | tr '\n' ' ' | sed "s/^/round $round linux:   /"; echo
  run windows wine "$root/$windows_build/tarnwick.exe" | tee -a "$work/windows" | tr '\n' ' ' | sed "s/^/round $round windows: /"; echo
done
linux=$(median <"$work/linux")
windows=$(median <"$work/windows")
echo "median frames per second: linux $linux, windows under wine $windows"
awk -v l="$linux" -v w="$windows" 'BEGIN { if (l > 0) printf "windows / linux: %.2f\n", w / l }'
