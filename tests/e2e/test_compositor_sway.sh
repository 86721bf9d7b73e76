#!/usr/bin/env bash
# sway 1.7 headless (tests/lib/wayland.sh's), one 1920 x 1080 output, the program
# on it natively; pictures from grim, keys from wtype, scales from swaymsg.
# One sway for the whole table:
#   size_1 / size_1_25 / size_1_5 / size_2   started at each scale the
#                                window is 960 x 540 real pixels
#   fullscreen_vsync_off / _on   Alt+Enter and back: where it was
#   unfocused                    another window has the focus: at rest
#   minimised                    sway has no minimised state; its scratchpad
#                                hides a window as minimising does: at rest
#   first_frame_unfocused        a window that maps while the seat has no
#                                keyboard (so no focus) shows the scene
#   no_inhibition                no call on the screen saver service, no
#                                idle inhibitor where that service is missing
#   title_bar                    skipped: sway draws its own borders and
#                                title (server-side), here turned off
source "$(dirname "$0")/../lib/compositors.sh"

key() { wtype -k "$1"; }
# sway leaves the focus where it is when a second floating window opens
# over the first: given to it.
focus_other() {  # focus_other PID
  wait_for 60 sh -c "swaymsg -t get_tree | grep -q '\"pid\": $1,'" || fail "the other window did not appear"
  swaymsg "[pid=$1] focus" >/dev/null || fail "sway did not focus the other window"
}
alt_enter() { wtype -P Alt_L -k Return -p Alt_L; }

sway_shot() { grim -o HEADLESS-1 "$E2E_TMP/$1-output.png" || fail "grim took no shot"; }
SHOOTER=sway_shot

set_scale() { swaymsg output HEADLESS-1 scale "$1" >/dev/null || fail "sway did not take scale $1"; }

fresh_app() {  # fresh_app LABEL
  [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null || true; APP_PID=""; }
  start_keyboard
  start_wayland_app
  wait_wl_window
  wait_wl "True" "$1: focused" focused
  wait_drawing "$1"
}

row_size_1() { size_at 1; }
row_size_1_25() { size_at 1.25; }
row_size_1_5() { size_at 1.5; }
row_size_2() { size_at 2; }

row_minimised() {
  swaymsg "[pid=$APP_PID] move scratchpad" >/dev/null || fail "sway did not hide the window"
  wait_wl "False" "in the scratchpad" visible
  wait_asleep "hidden in the scratchpad"
  swaymsg "[pid=$APP_PID] scratchpad show" >/dev/null || fail "sway did not show the window again"
  wait_wl "True" "shown again" visible
  wait_drawing "shown again"
}

row_first_frame_unfocused() {
  [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null || true; APP_PID=""; }
  [ -n "$KEYBOARD_PID" ] && { kill "$KEYBOARD_PID" 2>/dev/null; wait "$KEYBOARD_PID" 2>/dev/null || true; KEYBOARD_PID=""; }
  wait_for 30 sh -c "! swaymsg -t get_inputs | grep -q '\"type\": \"keyboard\"'" || fail "a keyboard is still on the seat"
  start_wayland_app
  wait_wl_window
  wait_asleep "first frame without the focus: at rest"
  shot first
  BOX=$(content_box first)
  [ -n "$BOX" ] || fail "[first frame without the focus] the window shows no scene: $(state_line)"
  echo "ok [first frame without the focus]: $BOX"
}

start_session_bus
start_saver
start_sway
fresh_app "start"
skip_row title_bar "sway draws a window's title and borders itself (server-side); the table's sway has them off"

ROWS=(unfocused fullscreen_vsync_off fullscreen_vsync_on no_inhibition minimised no_idle_inhibitor first_frame_unfocused size_1 size_2 size_1_25 size_1_5)
run_rows
kill -TERM "$APP_PID"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"
echo "PASS"
