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
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"


command -v import >/dev/null || fail "ImageMagick's import is needed (tools/setup-deps.sh installs it)"

start_display
start_app
wait_window
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
wait_focus "$WIN" "start"
wait_drawing "start"
read -r CX CY CW CH < <(client_geometry)
[ "$CW" -gt 200 ] && [ "$CH" -gt 200 ] || fail "client area too small: ${CW}x${CH}"

# The overlay sits in the top-left corner; the scene is judged below and to
# the right of it, and apart from the ball, which stays in the middle as the
# camera follows it.
TEXT_W=$((CW / 2)); TEXT_H=$((CH / 3))
# The text lines are found in a narrower strip at the left edge, where every
# line starts: the ball's yellow patch can reach into the wider corner.
BANDS_W=$((CW * 3 / 10))

# A key pressed as a person does, down for a moment. (A press and release
# between two of the program's polls of the keyboard counts as well.)
press() {  # press KEY
  xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"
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
  convert "$E2E_TMP/$1.png" -crop "${BANDS_W}x${TEXT_H}+0+0" +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' -colorspace gray -scale "1x${TEXT_H}!" \
    -depth 16 txt:- |
    awk -F'[,:]' 'NR > 1 { row = $2 + 0; on = ($0 !~ /gray\(0\)|#000000/) }
                  on && start < 0 { start = row }
                  !on && start >= 0 { print start, row - 1; start = -1 }
                  BEGIN { start = -1 }
                  END { if (start >= 0) print start, row }'
}

# Waits until the floor looks the same in two shots in a row (nothing moves),
# the last of them named NAME; fails with WHY when it keeps changing.
wait_still() {  # wait_still NAME WHY
  local change=""
  shot "$1"
  for _ in $(seq 60); do
    cp "$E2E_TMP/$1.png" "$E2E_TMP/$1-before.png"
    shot "$1"
    change=$(floor_change "$1-before" "$1")
    [ "$change" -lt $((FLOOR_PIXELS / 100)) ] && return 0
  done
  fail "$2 ($change pixels changed between the last two shots): $(app_state)"
}

# Shoots NAME until its text lines are WANT: a count of lines, or the exact
# bands; SEEN_BANDS gets them. Fails with WHY and what it saw.
wait_bands() {  # wait_bands NAME WANT WHY
  local want=$2
  SEEN_BANDS=""
  for _ in $(seq 100); do
    shot "$1"
    SEEN_BANDS=$(yellow_bands "$1")
    if [[ "$want" == *" "* ]]; then
      [ "$SEEN_BANDS" = "$want" ] && return 0
    else
      [ "$(grep -c . <<<"$SEEN_BANDS")" -eq "$want" ] && return 0
    fi
  done
  fail "$3; text lines (top bottom) seen: $(echo $SEEN_BANDS): $(app_state)"
}

# Holds KEY down until the floor in a new shot AFTER differs from shot BEFORE
# in more than MIN pixels (CHANGE gets the count), then releases it. A program
# slowed down by a loaded machine takes longer but still passes; one that
# never sees the key fails once a minute has passed.
hold_until_change() {  # hold_until_change KEY BEFORE AFTER MIN
  local deadline=$((SECONDS + 60))
  xdotool keydown "$1"
  while :; do
    shot "$3"
    CHANGE=$(floor_change "$2" "$3")
    [ "$CHANGE" -gt "$4" ] && break
    [ "$SECONDS" -lt "$deadline" ] || break
  done
  xdotool keyup "$1"
  [ "$CHANGE" -gt "$4" ] || echo "holding $1 for a minute changed $CHANGE pixels: $(app_state)" >&2
}

# With no key held the floor does not change at all.
wait_still still "the floor keeps changing with no key held"

# A change of a few per cent of the floor's pixels is already the key's
# doing. After each key the picture must come to rest: a key the program
# still takes for held would keep it moving.
hold_until_change w still rolled $((FLOOR_PIXELS / 20))
[ "$CHANGE" -gt $((FLOOR_PIXELS / 20)) ] || fail "holding W hardly moved the floor ($CHANGE of $FLOOR_PIXELS pixels)"
wait_still rolled "the floor keeps moving after W was released"

hold_until_change a rolled left $((FLOOR_PIXELS / 50))
[ "$CHANGE" -gt $((FLOOR_PIXELS / 50)) ] || fail "holding A did not turn the view ($CHANGE pixels)"
wait_still left "the view keeps turning after A was released"

hold_until_change d left right $((FLOOR_PIXELS / 50))
[ "$CHANGE" -gt $((FLOOR_PIXELS / 50)) ] || fail "holding D did not turn the view ($CHANGE pixels)"
wait_still right "the view keeps turning after D was released"

# The text: five printed lines of statistics, eight of help.
stats_bands=$(yellow_bands right)
[ "$(echo "$stats_bands" | wc -l)" -eq 5 ] || fail "statistics should show five text lines, saw: $stats_bands"
read -r first_top _ <<<"$stats_bands"
[ "$first_top" -le 6 ] || fail "the text does not start in the top-left corner (first row $first_top)"

press h
wait_bands help 8 "help should show eight text lines"
help_bands=$SEEN_BANDS
stats_bottom=$(echo "$stats_bands" | tail -n1 | cut -d' ' -f2)
help_bottom=$(echo "$help_bands" | tail -n1 | cut -d' ' -f2)
[ "$help_bottom" -gt "$stats_bottom" ] || fail "the help block is not taller than the statistics"

press h
wait_bands stats_again "$stats_bands" "H did not bring the statistics back"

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
# V, then H twice: once the help has come and gone, the program has taken the
# V too, since it takes the keys in order. NAME gets the statistics then.
press_v() {  # press_v NAME
  press v
  press h
  wait_bands "$1-help" 8 "H after V did not show the help"
  press h
  wait_bands "$1" "$stats_bands" "H after V did not bring the statistics back"
}
press_v vsync_once
press_v vsync_twice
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
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
