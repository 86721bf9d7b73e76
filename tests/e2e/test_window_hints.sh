#!/usr/bin/env bash
# What the window manager is told about the main window (openbox): its class
# is the window class "GLWindowClass"; it has no maximise box and no sizing
# border, so no maximise or resize action is offered and its size hints fix
# it at its client size, in the window and again after full screen and back.
source "$(dirname "$0")/../lib/e2e.sh"


# Waits up to 30 s for the window manager's allowed actions to lack maximise
# and resize and for the size hints to be fixed at W x H.
expect_fixed_window() {  # expect_fixed_window W H LABEL
  local actions hints deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    actions=$(xprop -id "$WIN" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true)
    hints=$(xprop -id "$WIN" WM_NORMAL_HINTS 2>/dev/null || true)
    if grep -q _NET_WM_ACTION_MOVE <<<"$actions" && ! grep -qE "MAXIMIZE|RESIZE" <<<"$actions" &&
      grep -q "minimum size: $1 by $2" <<<"$hints" && grep -q "maximum size: $1 by $2" <<<"$hints"; then
      return 0
    fi
    sleep 0.1
  done
  fail "$3: allowed actions '$actions'; size hints '$hints'"
}

start_display
start_app
wait_window
wait_geometry "480 270 960 540" "at start"

class=$(xprop -id "$WIN" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "tarnwick", "GLWindowClass"' ] || fail "WM_CLASS is $class"
expect_fixed_window 960 540 "in the window"

xdotool key alt+Return
wait_geometry "0 0 1920 1080" "full screen"
xdotool key alt+Return
wait_geometry "480 270 960 540" "back from full screen"
expect_fixed_window 960 540 "back from full screen"

xdotool key Escape
wait_app_exit 30
[ "$APP_STATUS" = 0 ] || fail "Escape: status $APP_STATUS"
echo "ok: class GLWindowClass, no maximise, fixed size"
