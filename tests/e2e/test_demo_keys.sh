#!/usr/bin/env bash
# The demo as a user drives it: the real binary on its own virtual X server
# with a window manager, real key events, and screenshots of the client area.
#   - with no key held the picture stays put; holding W moves the floor under
#     the ball, A and D swing the view;
#   - H shows the ten-line help and hides it again (the text block grows and
#     shrinks);
#   - V changes the vertical-sync line when the window system can switch the
#     swap interval, and leaves it alone when it cannot;
#   - Escape ends the program with status 0.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/e2e/lib.sh"


command -v import >/dev/null || fail "ImageMagick's import is needed (tools/setup-deps.sh installs it)"

start_display
start_app
wait_window
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
read -r CX CY CW CH < <(client_geometry)
[ "$CW" -gt 200 ] && [ "$CH" -gt 200 ] || fail "client area too small: ${CW}x${CH}"

# The overlay sits in the top-left corner; the scene is judged below and to
# the right of it, and apart from the ball, which stays in the middle as the
# camera follows it.
TEXT_W=$((CW / 2)); TEXT_H=$((CH / 3))

# A key pressed as a person does: down for longer than one frame, since the
# program polls the keyboard once per frame (and the software renderer may
# manage only a few frames per second).
press() {  # press KEY
  xdotool keydown "$1"; sleep 0.4; xdotool keyup "$1"
}

shot() {  # shot NAME: the client area as a PNG
  kill -0 "$APP_PID" 2>/dev/null || { cat "$E2E_TMP/stderr" >&2; fail "the program ended before shot $1"; }
  import -window root -crop "${CW}x${CH}+${CX}+${CY}" +repage "$E2E_TMP/$1.png"
}

# Pixels that differ by more than 8 % between the same crop of two shots.
differing() {  # differing A B WxH+X+Y
  convert "$E2E_TMP/$1.png" -crop "$3" +repage "$E2E_TMP/crop_a.png"
  convert "$E2E_TMP/$2.png" -crop "$3" +repage "$E2E_TMP/crop_b.png"
  # compare prints the count on standard error and exits 1 when they differ.
  compare -metric AE -fuzz 8% "$E2E_TMP/crop_a.png" "$E2E_TMP/crop_b.png" null: 2>&1 |
    awk '{ printf "%d\n", $1 }' || true
}

# The floor in the lower third, left and right of the ball.
FLOOR_LEFT="$((CW * 3 / 10))x$((CH / 4))+0+$((CH * 3 / 4 - 1))"
FLOOR_RIGHT="$((CW * 3 / 10))x$((CH / 4))+$((CW * 7 / 10))+$((CH * 3 / 4 - 1))"
floor_change() {  # floor_change A B: differing pixels of both floor patches
  echo $(( $(differing "$1" "$2" "$FLOOR_LEFT") + $(differing "$1" "$2" "$FLOOR_RIGHT") ))
}
FLOOR_PIXELS=$(( 2 * (CW * 3 / 10) * (CH / 4) ))

# Rows of the top-left corner that hold yellow text, as bands "top bottom",
# one per text line.
yellow_bands() {  # yellow_bands SHOT
  convert "$E2E_TMP/$1.png" -crop "${TEXT_W}x${TEXT_H}+0+0" +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' -colorspace gray -scale "1x${TEXT_H}!" \
    -depth 16 txt:- |
    awk -F'[,:]' 'NR > 1 { row = $2 + 0; on = ($0 !~ /gray\(0\)|#000000/) }
                  on && start < 0 { start = row }
                  !on && start >= 0 { print start, row - 1; start = -1 }
                  BEGIN { start = -1 }
                  END { if (start >= 0) print start, row }'
}

# Holds KEY for SECONDS and sets CHANGE to the floor pixels that differ
# between shot BEFORE and the new shot AFTER. A press and release within one
# of the program's frames is by design no press at all, so when nothing
# changed at all (a frame on a loaded machine may outlast the hold), the
# state is reported and the key held once more, for longer.
hold_and_compare() {  # hold_and_compare KEY SECONDS BEFORE AFTER
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"
  sleep 0.3
  shot "$4"
  CHANGE=$(floor_change "$3" "$4")
  if [ "$CHANGE" -eq 0 ]; then
    echo "note: holding $1 for $2 s changed nothing; focus $(xdotool getwindowfocus 2>/dev/null || echo none)" \
      "(program $WIN), main thread $(awk '{ print $14 + $15 }' "/proc/$APP_PID/stat" 2>/dev/null) ticks; holding it again" >&2
    xdotool keydown "$1"; sleep 4; xdotool keyup "$1"
    sleep 1
    shot "$4"
    CHANGE=$(floor_change "$3" "$4")
  fi
}

sleep 2
shot still1
sleep 0.5
shot still2
still=$(floor_change still1 still2)
[ "$still" -lt $((FLOOR_PIXELS / 100)) ] || fail "the floor changes with no key held ($still pixels)"

# With no key held the floor does not change at all, so a change of a few
# per cent of its pixels is already the key's doing. (While the frame timer's
# 50-frame mean still holds the short first intervals, and on a loaded
# machine, a second of holding moves less than the nominal 60 units or 60
# degrees.)
hold_and_compare w 1 still2 rolled
moved=$CHANGE
[ "$moved" -gt $((FLOOR_PIXELS / 20)) ] || fail "holding W hardly moved the floor ($moved of $FLOOR_PIXELS pixels)"

hold_and_compare a 1.5 rolled left
turned=$CHANGE
[ "$turned" -gt $((FLOOR_PIXELS / 50)) ] || fail "holding A did not turn the view ($turned pixels)"

hold_and_compare d 1.5 left right
turned=$CHANGE
[ "$turned" -gt $((FLOOR_PIXELS / 50)) ] || fail "holding D did not turn the view ($turned pixels)"

# The text: five printed lines of statistics, eight of help.
stats_bands=$(yellow_bands right)
[ "$(echo "$stats_bands" | wc -l)" -eq 5 ] || fail "statistics should show five text lines, saw: $stats_bands"
read -r first_top _ <<<"$stats_bands"
[ "$first_top" -le 6 ] || fail "the text does not start in the top-left corner (first row $first_top)"

press h
sleep 0.5
shot help
help_bands=$(yellow_bands help)
[ "$(echo "$help_bands" | wc -l)" -eq 8 ] || fail "help should show eight text lines, saw: $help_bands"
stats_bottom=$(echo "$stats_bands" | tail -n1 | cut -d' ' -f2)
help_bottom=$(echo "$help_bands" | tail -n1 | cut -d' ' -f2)
[ "$help_bottom" -gt "$stats_bottom" ] || fail "the help block is not taller than the statistics"

press h
sleep 0.5
shot stats_again
[ "$(yellow_bands stats_again)" = "$stats_bands" ] || fail "H did not bring the statistics back"

# V: the fourth line says whether vertical sync is on. Only that line is
# compared; the first line's frame rate changes by itself. "enabled" is
# narrower than "disabled", which tells the two apart without reading them.
# Whether V can switch at all depends on the window system offering a swap
# interval (Xvfb does not); glxinfo, where installed, says which to expect.
swap_control=unknown
if command -v glxinfo >/dev/null; then
  if glxinfo 2>/dev/null | awk '/^GLX extensions:/ { on = 1; next } on && /^[^ ]/ { on = 0 } on' |
      grep -qE 'GLX_(EXT|MESA|SGI)_swap_control([^_a-z]|$)'; then
    swap_control=yes
  else
    swap_control=no
  fi
fi
read -r v_top v_bottom <<<"$(echo "$stats_bands" | sed -n 4p)"
VSYNC_LINE="${TEXT_W}x$((v_bottom - v_top + 1))+0+${v_top}"
line_right() {  # line_right SHOT: right end of the vertical-sync line's text
  convert "$E2E_TMP/$1.png" -crop "$VSYNC_LINE" +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' -trim -format '%@' info: |
    awk -F'[x+]' '{ print $1 + $3 }'
}
press v
sleep 0.5
shot vsync_once
press v
sleep 0.5
shot vsync_twice
off_right=$(line_right stats_again)
once_right=$(line_right vsync_once)
[ "$(differing stats_again vsync_twice "$VSYNC_LINE")" -eq 0 ] || fail "a second V did not restore the vertical-sync line"
case "$swap_control" in
  yes) [ "$once_right" -lt "$off_right" ] || fail "V did not switch the vertical-sync line to enabled" ;;
  no) [ "$(differing stats_again vsync_once "$VSYNC_LINE")" -eq 0 ] ||
        fail "without a swap interval V must leave the vertical-sync line as it is" ;;
  *) [ "$once_right" -le "$off_right" ] || fail "V made the vertical-sync line wider" ;;
esac

press Escape
wait_app_exit 10
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
