#!/usr/bin/env bash
# Keys tapped as remote desktops, on-screen keyboards and test tools send
# them: press and release at once (xdotool key), usually within one frame.
# Each tap acts once: H shows the help and hides it again, V switches the
# vertical-sync line, Alt+Enter enters full screen and leaves it, Escape
# ends the program with status 0. The virtual X server offers no swap
# control, so a stand-in for the driver's is preloaded: once with any
# interval (GLX_EXT_swap_control), once with the SGI form alone, which
# cannot switch synchronisation off, and the overlay must say so.
source "$(dirname "$0")/../lib/e2e.sh"

command -v import >/dev/null || fail "ImageMagick's import is needed (tools/setup-deps.sh installs it)"
shim="${TARNWICK_BUILD_DIR:?}/tests/libe2e_fake_swap_control.so"
[ -f "$shim" ] || fail "no $shim (build the tests first)"
# A sanitizer build wants its runtime first among the preloaded libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

shot() {  # shot NAME: the client area as a PNG
  kill -0 "$APP_PID" 2>/dev/null || { cat "$E2E_TMP/stderr" >&2; fail "the program ended before shot $1"; }
  import -window root -crop "${CW}x${CH}+${CX}+${CY}" +repage "$E2E_TMP/$1.png"
}

# The overlay's yellow text lines in the top-left corner of a shot, one
# "top bottom" row band per line. Rows of yellow at most two apart belong to
# one line: the thin stroke between a descender and its letter can fall
# under the threshold.
text_lines() {  # text_lines NAME
  convert "$E2E_TMP/$1.png" -crop "$((CW / 2))x$((CH / 3))+0+0" +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' -colorspace gray \
    -scale "1x$((CH / 3))!" -depth 8 txt:- |
    awk -F'[,:]' 'BEGIN { start = -1 }
                  NR > 1 && $0 !~ /gray\(0\)|#000000/ {
                    row = $2 + 0
                    if (start >= 0 && row > last + 3) { print start, last; start = -1 }
                    if (start < 0) start = row
                    last = row
                  }
                  END { if (start >= 0) print start, last }'
}

# The right end of the yellow text within row band TOP BOTTOM of a shot.
line_right() {  # line_right NAME TOP BOTTOM
  convert "$E2E_TMP/$1.png" -crop "$((CW / 2))x$(($3 - $2 + 1))+0+$2" +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' -trim -format '%@' info: |
    awk -F'[x+]' '{ print $1 + $3 }'
}

# Waits up to 60 s for a shot whose overlay has COUNT lines; sets LINES.
wait_lines() {  # wait_lines COUNT LABEL
  local i=0 deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    i=$((i + 1))
    shot "lines$i"
    LINES=$(text_lines "lines$i")
    [ "$(grep -c . <<<"$LINES")" -eq "$1" ] && return 0
    sleep 0.2
  done
  fail "$2: the overlay shows $(grep -c . <<<"$LINES") lines, expected $1"
}

# Waits up to 60 s for the vertical-sync line (the fourth) to end at a right
# edge for which TEST holds (an arithmetic test on $right); sets RIGHT.
wait_vsync_line() {  # wait_vsync_line TEST LABEL
  local top bottom i=0 deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    i=$((i + 1))
    shot "vsync$i"
    read -r top bottom <<<"$(text_lines "vsync$i" | sed -n 4p)"
    if [ -n "$top" ]; then
      right=$(line_right "vsync$i" "$top" "$bottom")
      RIGHT=$right
      (( $1 )) && return 0
    fi
    sleep 0.2
  done
  fail "$2: the vertical-sync line ends at ${RIGHT:-nothing}"
}


start_with_swap_control() {  # start_with_swap_control EXT|SGI
  export LD_PRELOAD="$shim" TARNWICK_FAKE_SWAP_CONTROL="$1"
  start_app
  unset LD_PRELOAD TARNWICK_FAKE_SWAP_CONTROL
  wait_window
  wait_focus "$WIN" "$1"
  read -r CX CY CW CH < <(client_geometry)
  wait_lines 5 "[$1] statistics at start"
}

start_display
start_with_swap_control EXT

xdotool key h
wait_lines 8 "after tapping H"
xdotool key h
wait_lines 5 "after tapping H again"

wait_vsync_line 'right > 0' "[EXT] at start"
disabled=$RIGHT
xdotool key v
wait_vsync_line "right < $disabled" "after tapping V (\"enabled\" is narrower than \"disabled\")"
enabled=$RIGHT
xdotool key v
wait_vsync_line "right == $disabled" "after tapping V again"

xdotool key alt+Return
wait_geometry "0 0 1920 1080" "after tapping Alt+Enter"
xdotool key alt+Return
wait_geometry "480 270 960 540" "after tapping Alt+Enter again"

xdotool key Escape
wait_app_exit 30
[ "$APP_STATUS" = 0 ] || fail "after tapping Escape: status $APP_STATUS"

# Only the SGI form: interval 0 is refused at start-up, so the line says
# "enabled" from the first frame on.
start_with_swap_control SGI
wait_vsync_line "right == $enabled" "[SGI] at start"
xdotool key Escape
wait_app_exit 30
[ "$APP_STATUS" = 0 ] || fail "[SGI] after tapping Escape: status $APP_STATUS"
echo "ok: taps of H, V, Alt+Enter and Escape act once each; the vertical-sync line tells the truth"
