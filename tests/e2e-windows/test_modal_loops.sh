#!/usr/bin/env bash
# What happens while the program draws no frame, with windows that Wine
# frames itself (not managed by the window manager), so that Wine draws the
# caption and DefWindowProc runs its own window menu and move loop as
# Windows does (a window framed by openbox has openbox's): a key
# the system took in its menu or move loop, or one typed while the window was
# minimised, is not the program's; full screen follows a display mode changed
# while the window was minimised.
#
# One fresh program per row, with real input (xdotool); a key is held 0.3 s,
# as a person holds it, so that frames run between the loop's end and the
# key's release. Each step waits for the state it leads to: a menu open (its
# window shown, the program asleep: no frames are drawn inside a loop), the
# loop still running without it, the window moved, minimised (an icon, the
# program asleep), a key typed to the minimised window seen by the system,
# the client area of full screen or of the window. After each row the
# program still runs, draws again (uses processor time), has the size it
# should (not full screen), and Escape still ends it with status 0.
#
#   modal loops: Alt tapped; F10; Alt+Space Escape Escape; Alt+Space Escape
#     Alt; Alt+Space M Left Left Left Enter; Alt+Space M Escape; a title-bar
#     drag cancelled with Escape; a right-click on the title bar, Escape; a
#     click on the title bar's icon, Escape, Escape
#   minimised (active, drawing nothing; then restored as the taskbar does):
#     Escape; H (the help stays hidden); Alt+Enter (still windowed)
#   display modes: full screen, minimised, the mode changed from 1920x1080
#     to 1280x720 or back, restored: full screen covers exactly the screen
#     as it is then, and Alt+Enter gives the centred half of that screen
#   bells: Alt held through Alt+Enter twice, then W: no X bell (Wine turns
#     the message beep into one), counted by an XkbBellNotify listener
#
# Every row runs; the table of results is printed, and the test fails if any
# row did. TARNWICK_EXE may name another build's tarnwick.exe to compare;
# TARNWICK_MODAL_ROWS, a pattern, picks rows by name.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/windows.sh"

show_window="${TARNWICK_BUILD_DIR:?}/tests/e2e_show_window.exe"
key_seen="$TARNWICK_BUILD_DIR/tests/e2e_key_seen.exe"
for helper in "$show_window" "$key_seen"; do
  [ -e "$helper" ] || fail "no $helper (build the tests first)"
done
count_bells="$E2E_TMP/count_bells"
cc -o "$count_bells" "$TARNWICK_SOURCE_DIR/tests/e2e-windows/helpers/count_bells.c" -lX11 ||
  fail "the bell listener did not build"

start_wine_framed_desktop

"$count_bells" "$E2E_TMP/bells" &
BELLS_PID=$!
trap 'kill "$BELLS_PID" 2>/dev/null || true; windows_cleanup' EXIT
wait_for 10 grep -q ready "$E2E_TMP/bells" 2>/dev/null || fail "the bell listener did not start"
bells() { grep -c bell "$E2E_TMP/bells" || true; }
at_least_bells() { [ "$(bells)" -ge "$1" ]; }
"$count_bells" --ring
wait_for 10 at_least_bells 1 || fail "the bell listener does not hear a bell"

# States, each a look at the program or the window system; a look over an
# interval samples the program's processor time (the software renderer's
# threads too). Drawing uses it; inside a menu or move loop, or minimised,
# the program uses none.
ticks_in() {
  local before
  before=$(all_ticks)
  sleep "$1"
  echo $(($(all_ticks) - before))
}
draws_now() { [ "$(ticks_in 0.5)" -ge 5 ]; }
asleep_now() { [ "$(ticks_in 0.3)" -le 1 ]; }
# A window of the program's other than the main one: the window menu.
menu_shown() { xdotool search --onlyvisible --class '^tarnwick\.exe$' 2>/dev/null | grep -qvx "$WIN"; }
menu_open() { menu_shown && asleep_now; }
loop_without_menu() { ! menu_shown && asleep_now; }
client_at() { [ "$(client_geometry)" = "$1" ]; }
minimised_now() {
  local h
  h=$(xwininfo -id "$WIN" | awk '/Height:/ { print $2 }')
  [ "${h:-0}" -lt 100 ] && asleep_now
}
screen_is() { [ "$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')" = "$1 $2" ]; }

# expect WHAT STATE [ARG...]: waits up to 20 s for the state; otherwise WHAT
# is the row's problem and the input goes no further.
PROBLEM=""
expect() {
  local what=$1 deadline=$((SECONDS + 20))
  shift
  until "$@"; do
    if ! kill -0 "$APP_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      PROBLEM="$what: not seen"
      return 1
    fi
    sleep 0.05
  done
}

# A key pressed as a person presses it.
press() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}
alt_enter() {
  xdotool keydown alt
  sleep 0.1
  press Return
  xdotool keyup alt
}

ROWS=()
FAILED=0
# row NAME "INPUT [ARG...]" [CHECK]: a fresh program on a screen of MODE
# ("W H", 1920x1080 unless given), its window drawing, the input given;
# then the checks of every row, and CHECK's own. The input may set
# EXPECT_SIZE, the client area's size at the end (the window's at start).
row() {
  local name=$1 check=${3:-} mode=${MODE:-1920 1080}
  local -a input
  read -r -a input <<<"$2"
  [[ "$name" =~ ${TARNWICK_MODAL_ROWS:-.} ]] || return 0
  PROBLEM=""
  if ! screen_is $mode; then
    wine "$SET_DISPLAY_MODE" $mode || fail "[$name] the display mode $mode was refused"
    wait_for 20 screen_is $mode || fail "[$name] the screen is not at $mode"
  fi
  start_app
  wait_window
  if expect "drawing at start" draws_now; then
    read -r CX CY CW CH < <(client_geometry)
    EXPECT_SIZE="$CW $CH"
    if "${input[@]}" && expect "drawing after the input" draws_now; then
      local w h
      read -r _ _ w h < <(client_geometry)
      if [ "$w $h" != "$EXPECT_SIZE" ]; then
        PROBLEM="client area ${w}x${h}, not the ${EXPECT_SIZE/ /x} window"
      elif [ -n "$check" ] && ! "$check"; then
        PROBLEM=$CHECK_PROBLEM
      else
        press Escape
        wait_app_exit 20
        [ "$APP_STATUS" = 0 ] || PROBLEM="Escape afterwards: status $APP_STATUS"
      fi
    fi
  fi
  if [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; then
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    PROBLEM="$PROBLEM (the program ended, status $status)"
  fi
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
  fi
  if [ -z "$PROBLEM" ]; then
    ROWS+=("pass  $name")
  else
    ROWS+=("FAIL  $name: $PROBLEM")
    FAILED=$((FAILED + 1))
  fi
}

# The caption is the 24 pixels above the client area; its icon at the left.
title_x() { echo $((CX + CW / 2)); }
title_y() { echo $((CY - 12)); }
icon_x() { echo $((CX + 8)); }

alt_space() {
  xdotool keydown alt keydown space
  sleep 0.1
  xdotool keyup space keyup alt
  expect "the window menu open after Alt+Space" menu_open
}
alt_tapped() { xdotool key alt; }
f10() { xdotool key F10; }
menu_escape_escape() {
  alt_space && press Escape && expect "the menu loop still running after the first Escape" loop_without_menu &&
    press Escape
}
menu_escape_alt() {
  alt_space && press Escape && expect "the menu loop still running after Escape" loop_without_menu &&
    press alt
}
# Each arrow key moves the window 8 pixels; Enter leaves it there.
keyboard_move() {
  alt_space && press m && expect "the move loop running after M" loop_without_menu || return 1
  local i
  for i in 1 2 3; do
    press Left
    expect "the window moved left by Left $i" client_at "$((CX - 8 * i)) $CY $CW $CH" || return 1
  done
  press Return
}
keyboard_move_cancelled() {
  alt_space && press m && expect "the move loop running after M" loop_without_menu && press Escape
}
drag_cancelled() {
  xdotool mousemove "$(title_x)" "$(title_y)" mousedown 1
  expect "the move loop running at the caption's press" asleep_now || { xdotool mouseup 1; return 1; }
  xdotool mousemove_relative -- 40 30
  expect "the window dragged" client_at "$((CX + 40)) $((CY + 30)) $CW $CH" || { xdotool mouseup 1; return 1; }
  press Escape
  xdotool mouseup 1
}
title_right_click() {
  xdotool mousemove "$(title_x)" "$(title_y)" click 3
  expect "the window menu open at the right-click" menu_open && press Escape
}
icon_click() {
  xdotool mousemove "$(icon_x)" "$(title_y)" click 1
  expect "the window menu open at the icon's click" menu_open && press Escape &&
    expect "the menu loop still running after the first Escape" loop_without_menu && press Escape
}

# Minimised and still the active window: the keys come to it as system keys.
# typed VK INPUT...: the input, until the system has seen the key VK go
# down and up again (queued to the program), and the program asleep again.
minimise() {
  wine "$show_window" minimized || { PROBLEM="show_window could not minimise the window"; return 1; }
  expect "minimised" minimised_now
}
restore() {  # restore "X Y W H": the client area the restore gives
  wine "$show_window" restore || { PROBLEM="show_window could not restore the window"; return 1; }
  expect "restored to $1" client_at "$1"
}
typed() {
  local vk=$1 watcher status=0
  shift
  wine "$key_seen" "$vk" >"$E2E_TMP/key_seen" 2>&1 &
  watcher=$!
  expect "the key watcher started" grep -q ready "$E2E_TMP/key_seen" || return 1
  "$@"
  wait "$watcher" || status=$?
  [ "$status" = 0 ] || { PROBLEM="the system did not see the key: $(tail -n 1 "$E2E_TMP/key_seen")"; return 1; }
  expect "asleep after the key" asleep_now
}
escape_while_minimised() { minimise && typed 0x1B press Escape && restore "$CX $CY $CW $CH"; }
h_while_minimised() { minimise && typed 0x48 press h && restore "$CX $CY $CW $CH"; }
alt_enter_while_minimised() { minimise && typed 0x12 alt_enter && restore "$CX $CY $CW $CH"; }
check_help_hidden() {
  CHECK_PROBLEM="the help is shown after the restore"
  # The overlay reads "Press H to display help" (the statistics).
  local text=""
  for i in $(seq 12); do
    shot "help$i"
    text=$(overlay_text "help$i")
    grep -q 'to hide help' <<<"$text" && return 1
    grep -q 'Press H to display help' <<<"$text" && return 0
  done
  return 1
}

# display_change TO_W TO_H: full screen, minimised, the display mode set to
# TO_W x TO_H, restored: full screen covers that screen; Alt+Enter then
# gives the centred half of it.
display_change() {
  local to_w=$1 to_h=$2 from_w from_h
  read -r from_w from_h <<<"${MODE:-1920 1080}"
  alt_enter
  expect "full screen on the ${from_w}x${from_h} screen" client_at "0 0 $from_w $from_h" && minimise || return 1
  wine "$SET_DISPLAY_MODE" "$to_w" "$to_h" || { PROBLEM="the display mode ${to_w}x${to_h} was refused"; return 1; }
  expect "the screen at ${to_w}x${to_h}" screen_is "$to_w" "$to_h" || return 1
  restore "0 0 $to_w $to_h" || { PROBLEM="full screen after the restore: client area '$(client_geometry)', not '0 0 $to_w $to_h'"; return 1; }
  expect "drawing full screen after the restore" draws_now || return 1
  local w=$((to_w / 2)) h=$((to_h / 2))
  alt_enter
  expect "Alt+Enter: the centred half of the screen" client_at "$(((to_w - w) / 2)) $(((to_h - h) / 2)) $w $h" ||
    { PROBLEM="Alt+Enter after the restore: client area '$(client_geometry)', not the centred half"; return 1; }
  EXPECT_SIZE="$w $h"
}

BELLS_BEFORE=0
alt_w() {
  BELLS_BEFORE=$(bells)
  xdotool keydown alt
  sleep 0.1
  press Return
  if ! expect "full screen at the first Alt+Enter" client_at "0 0 1920 1080"; then xdotool keyup alt; return 1; fi
  press Return
  if ! expect "the window again at the second" client_at "$CX $CY $CW $CH"; then xdotool keyup alt; return 1; fi
  press w
  xdotool keyup alt
}
# The program's bells are rung before the frames that follow its W; one
# rung now is heard after them.
check_no_bell() {
  local marker=$(($(bells) + 1)) rung
  "$count_bells" --ring
  wait_for 10 at_least_bells "$marker" || { CHECK_PROBLEM="the listener did not hear the marking bell"; return 1; }
  rung=$(($(bells) - BELLS_BEFORE - 1))
  CHECK_PROBLEM="$rung X bell(s) rung"
  [ "$rung" = 0 ]
}

started=$SECONDS
row "Alt tapped" alt_tapped
row "F10" f10
row "Alt+Space, Escape, Escape" menu_escape_escape
row "Alt+Space, Escape, Alt" menu_escape_alt
row "Alt+Space, M, Left x3, Enter" keyboard_move
row "Alt+Space, M, Escape" keyboard_move_cancelled
row "a title-bar drag cancelled with Escape" drag_cancelled
row "right-click on the title bar, Escape" title_right_click
row "the icon clicked, Escape, Escape" icon_click
row "minimised: Escape, then restored" escape_while_minimised
row "minimised: H, then restored (help hidden)" h_while_minimised check_help_hidden
row "minimised: Alt+Enter, then restored (windowed)" alt_enter_while_minimised
MODE="1920 1080" row "full screen, minimised, 1920x1080 to 1280x720, restored" "display_change 1280 720"
MODE="1280 720" row "full screen, minimised, 1280x720 to 1920x1080, restored" "display_change 1920 1080"
row "Alt held through Alt+Enter twice, then W: no bell" alt_w check_no_bell

kill "$BELLS_PID" 2>/dev/null || true
printf '%s\n' "${ROWS[@]}"
echo "$((${#ROWS[@]} - FAILED)) of ${#ROWS[@]} rows passed in $((SECONDS - started)) s"
[ "$FAILED" = 0 ] || fail "$FAILED of ${#ROWS[@]} rows failed"
echo "PASS"
