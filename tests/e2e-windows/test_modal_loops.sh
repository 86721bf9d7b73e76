#!/usr/bin/env bash
# What happens while the program draws no frame, in a Wine virtual desktop,
# where Wine draws the caption and DefWindowProc runs its own window menu and
# move loop as Windows does (a window framed by openbox has openbox's): a key
# the system took in its menu or move loop, or one typed while the window was
# minimised, is not the program's.
#
# One fresh program per row, with real input (xdotool); a key the user
# presses is held 0.3 s, as a person holds it, so that frames run between the
# loop's end and the key's release. After each row the program still runs,
# is not full screen, draws (uses processor time, which it does not inside a
# loop), and Escape still ends it with status 0.
#
#   modal loops: Alt tapped; F10; Alt+Space Escape Escape; Alt+Space Escape
#     Alt; Alt+Space M Left Left Left Enter; Alt+Space M Escape; a title-bar
#     drag cancelled with Escape; a right-click on the title bar, Escape; a
#     click on the title bar's icon, Escape, Escape
#   minimised (active, drawing nothing; then restored as the taskbar does):
#     Escape; H (the help stays hidden); Alt+Enter (still windowed)
#   bells: Alt held through Alt+Enter twice, then W: no X bell (Wine turns
#     the message beep into one), counted by an XkbBellNotify listener
#
# Every row runs; the table of results is printed, and the test fails if any
# row did. TARNWICK_EXE may name another build's tarnwick.exe to compare.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/e2e-windows/lib.sh"

show_window="${TARNWICK_BUILD_DIR:?}/tests/e2e_show_window.exe"
[ -e "$show_window" ] || fail "no $show_window (build the tests first)"
count_bells="$E2E_TMP/count_bells"
cc -o "$count_bells" "$TARNWICK_SOURCE_DIR/tests/e2e-windows/helpers/count_bells.c" -lX11 ||
  fail "the bell listener did not build"

# openbox with a configuration of its own: no key or mouse binding, so every
# key and click reaches Wine, and the desktop's window undecorated at 0,0.
cat >"$E2E_TMP/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <applications>
    <application class="*"><decor>no</decor><position force="yes"><x>0</x><y>0</y></position></application>
  </applications>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
EOF
start_display --no-wm 1920x1080
openbox --config-file "$E2E_TMP/openbox.xml" --sm-disable --startup "touch $E2E_TMP/wm-ready" \
  >"$E2E_TMP/openbox.log" 2>&1 &
WM_PID=$!
wait_for 30 test -e "$E2E_TMP/wm-ready" || fail "openbox did not start: $(tail -n 5 "$E2E_TMP/openbox.log")"

start_wine
# Every program of this prefix runs in the virtual desktop "Default".
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 ||
  fail "the virtual desktop could not be set"
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f >/dev/null 2>&1 ||
  fail "the virtual desktop's size could not be set"
# Windows the window manager does not manage: Wine would otherwise hand a
# keyboard move (the window menu's Move) to it by _NET_WM_MOVERESIZE at
# times, rather than run DefWindowProc's own move loop.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
  fail "unmanaged windows could not be set"

"$count_bells" "$E2E_TMP/bells" &
BELLS_PID=$!
trap 'kill "$BELLS_PID" 2>/dev/null || true; windows_cleanup' EXIT
wait_for 10 grep -q ready "$E2E_TMP/bells" 2>/dev/null || fail "the bell listener did not start"
"$count_bells" --ring
wait_for 10 grep -q bell "$E2E_TMP/bells" || fail "the bell listener does not hear a bell"
bells() { grep -c bell "$E2E_TMP/bells" || true; }

# A key pressed as a person presses it.
press() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
  sleep 0.2
}

# Drawing: the program uses processor time (the software renderer's threads
# too) over half a second; inside a menu or move loop it uses none.
draws_now() {
  local before
  before=$(all_ticks)
  sleep 0.5
  [ $(($(all_ticks) - before)) -ge 5 ]
}
wait_draws() {
  for _ in $(seq 40); do
    draws_now && return 0
  done
  return 1
}

# The overlay reads "Press H to display help" (the statistics), not the help.
help_hidden() {
  local text=""
  for i in $(seq 12); do
    shot "help$i"
    text=$(overlay_text "help$i")
    grep -q 'to hide help' <<<"$text" && return 1
    grep -q 'Press H to display help' <<<"$text" && return 0
    sleep 0.25
  done
  return 1
}

ROWS=()
FAILED=0
# row NAME INPUT [CHECK]: a fresh program, its window drawing, the input
# given, then the checks of every row, and CHECK's own.
row() {
  local name=$1 input=$2 check=${3:-} problem=""
  [[ "$name" =~ ${TARNWICK_MODAL_ROWS:-.} ]] || return 0
  start_app
  wait_window
  if ! wait_draws; then
    problem="never drew at start"
  else
    read -r CX CY CW CH < <(client_geometry)
    "$input"
    sleep 0.5
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      local status=0
      wait "$APP_PID" || status=$?
      APP_PID=""
      problem="the program ended (status $status)"
    else
      local w h
      read -r _ _ w h < <(client_geometry)
      if [ "$w $h" != "960 540" ]; then
        problem="client area ${w}x${h}, not the 960x540 window"
      elif ! wait_draws; then
        problem="not drawing"
      elif [ -n "$check" ] && ! "$check"; then
        problem=$CHECK_PROBLEM
      else
        press Escape
        wait_app_exit 20
        [ "$APP_STATUS" = 0 ] || problem="Escape afterwards: status $APP_STATUS"
      fi
    fi
  fi
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
  fi
  if [ -z "$problem" ]; then
    ROWS+=("pass  $name")
  else
    ROWS+=("FAIL  $name: $problem")
    FAILED=$((FAILED + 1))
  fi
}

# The caption is the 24 pixels above the client area; its icon at the left.
title_x() { echo $((CX + CW / 2)); }
title_y() { echo $((CY - 12)); }
icon_x() { echo $((CX + 8)); }

alt_space() {
  xdotool keydown alt
  sleep 0.05
  xdotool keydown space
  sleep 0.1
  xdotool keyup space
  xdotool keyup alt
  sleep 0.5
}
alt_tapped() { xdotool key alt; }
f10() { xdotool key F10; }
menu_escape_escape() { alt_space; press Escape; press Escape; }
menu_escape_alt() { alt_space; press Escape; press alt; }
keyboard_move() { alt_space; press m; press Left; press Left; press Left; press Return; }
keyboard_move_cancelled() { alt_space; press m; press Escape; }
drag_cancelled() {
  xdotool mousemove "$(title_x)" "$(title_y)"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  xdotool mousemove_relative -- 40 30
  sleep 0.3
  press Escape
  xdotool mouseup 1
}
title_right_click() {
  xdotool mousemove "$(title_x)" "$(title_y)"
  sleep 0.2
  xdotool click 3
  sleep 0.5
  press Escape
}
icon_click() {
  xdotool mousemove "$(icon_x)" "$(title_y)"
  sleep 0.2
  xdotool click 1
  sleep 0.5
  press Escape
  press Escape
}

# Minimised and still the active window: the keys come to it as system keys.
minimised() {
  wine "$show_window" minimized || return 0
  local w h
  for _ in $(seq 100); do
    read -r w h < <(xwininfo -id "$WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    [ "$h" -lt 100 ] && break
    sleep 0.05
  done
  sleep 0.3
}
restored() { wine "$show_window" restore || true; sleep 0.5; }
escape_while_minimised() { minimised; press Escape; restored; }
h_while_minimised() { minimised; press h; restored; }
alt_enter_while_minimised() {
  minimised
  xdotool keydown alt
  sleep 0.1
  press Return
  xdotool keyup alt
  restored
}
check_help_hidden() {
  CHECK_PROBLEM="the help is shown after the restore"
  help_hidden
}

BELLS_BEFORE=0
alt_w() {
  BELLS_BEFORE=$(bells)
  xdotool keydown alt
  sleep 0.1
  press Return
  sleep 1.5
  press Return
  sleep 1.5
  press w
  xdotool keyup alt
  sleep 0.5
}
check_no_bell() {
  local rung=$(($(bells) - BELLS_BEFORE))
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
row "Alt held through Alt+Enter twice, then W: no bell" alt_w check_no_bell

kill "$BELLS_PID" 2>/dev/null || true
printf '%s\n' "${ROWS[@]}"
echo "$((${#ROWS[@]} - FAILED)) of ${#ROWS[@]} rows passed in $((SECONDS - started)) s"
[ "$FAILED" = 0 ] || fail "$FAILED of ${#ROWS[@]} rows failed"
echo "PASS"
