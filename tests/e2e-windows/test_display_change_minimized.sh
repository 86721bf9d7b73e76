#!/usr/bin/env bash
# tarnwick.exe under Wine, full screen, minimised when another window takes
# the focus; the display mode changes while it is minimised (1920x1080 to
# 1280x720, and 1280x720 to 1920x1080), then the window is restored: full
# screen covers exactly the screen as it is at the restore, and leaving it
# gives the centred half of that screen.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/windows.sh"

minimized() { xprop -id "$WIN" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }

# from | to | the window's centred client area on the new screen
cases=(
  "1920 1080|1280 720|320 180 640 360"
  "1280 720|1920 1080|480 270 960 540"
)

start_display_with_modes
start_wine
for row in "${cases[@]}"; do
  IFS='|' read -r from to centred <<<"$row"
  read -r from_w from_h <<<"$from"
  read -r to_w to_h <<<"$to"
  label="${from_w}x${from_h} to ${to_w}x${to_h} while minimised"
  wine "$SET_DISPLAY_MODE" "$from_w" "$from_h" || fail "[$label] the display mode could not be set to $from"
  start_app
  wait_window
  wait_active
  alt_enter_until "0 0 $from_w $from_h" "[$label] full screen"
  start_other_window
  xdotool windowactivate "$OTHER" >/dev/null 2>&1 || true
  wait_for 30 minimized || fail "[$label] full screen was not minimised when the focus went elsewhere"
  wine "$SET_DISPLAY_MODE" "$to_w" "$to_h" || fail "[$label] the display mode could not be set to $to"
  wait_active
  expect_geometry "0 0 $to_w $to_h" "[$label] full screen after the restore"
  alt_enter_until "$centred" "[$label] back to the window, centred on the screen"
  wait_active
  hold Escape 0.4
  wait_app_exit 20
  [ "$APP_STATUS" = 0 ] || fail "[$label] Escape: exit status $APP_STATUS"
  kill "$OTHER_PID" 2>/dev/null || true
  wait "$OTHER_PID" 2>/dev/null || true
  OTHER_PID=""
  echo "ok: $label"
done
echo "PASS"
