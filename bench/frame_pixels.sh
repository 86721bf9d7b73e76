#!/usr/bin/env bash
# The pictures of two builds of the program, compared pixel by pixel: each
# program started on its own virtual X server (1920 x 1080, openbox), its
# client area read once the first frame-rate reading is shown, at its
# start-up window (960 x 540) and, after Alt+Enter, at full screen. The ball
# stands still at its start, so both draw the same pose; the frame-rate
# digits, which differ between any two runs, are masked. Prints the number of
# differing pixels of each size, and for a control the same for two runs of
# the old build.
#
#   bench/frame_pixels.sh OLD_BUILD NEW_BUILD [folder for the pictures]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD [folder]" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
out=$(realpath -m "${3:-$(mktemp -d /tmp/tarnwick-pixels-XXXXXX)}")
mkdir -p "$out"
command -v compare >/dev/null || { echo "ImageMagick is needed: bash tools/setup-deps.sh" >&2; exit 1; }

# One program's two pictures, as <name>-window.png and <name>-fullscreen.png.
shoot() {  # build name
  env TARNWICK_BIN="$1/tarnwick" TARNWICK_SOURCE_DIR="$root" OUT="$out" NAME="$2" bash -c '
    set -euo pipefail
    source "$TARNWICK_SOURCE_DIR/tests/lib/e2e.sh"
    unset DISPLAY
    start_display 1920x1080
    start_app
    wait_window
    xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
    # The first reading comes after one second of frames; the picture is
    # taken after the second, when the camera has long settled.
    capture() {  # size W H
      local geometry=""
      for _ in $(seq 600); do
        geometry=$(client_geometry)
        [ "${geometry#* * }" = "$2 $3" ] && break
        sleep 0.05
      done
      [ "${geometry#* * }" = "$2 $3" ] || fail "client area $geometry, expected $2 x $3"
      sleep 2.5
      read -r x y w h <<<"$geometry"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT/$NAME-$1.png"
    }
    capture window 960 540
    xdotool key --clearmodifiers alt+Return
    capture fullscreen 1920 1080
    xdotool key Escape
    wait_exit 60 >/dev/null
  '
}

shoot "$old" old
shoot "$new" new
shoot "$old" old-again

# The frame-rate digits: the first text line right of "FPS: " (the overlay
# starts at the top-left corner; the line is under 20 pixels high).
mask="-fill black -draw 'rectangle 34,0 160,20'"
differing() {  # a b
  local a="$out/$1.png" b="$out/$2.png"
  eval convert "$a" "$mask" "$out/masked-$1.png"
  eval convert "$b" "$mask" "$out/masked-$2.png"
  compare -metric AE "$out/masked-$1.png" "$out/masked-$2.png" "$out/diff-$1-$2.png" 2>&1 || true
}
for size in window fullscreen; do
  echo "$size: old against new: $(differing "old-$size" "new-$size") pixels differ;" \
    "old against old (control): $(differing "old-$size" "old-again-$size") pixels differ" \
    "($(identify -format '%w x %h' "$out/old-$size.png"), the digits masked)"
done
echo "pictures in $out"
