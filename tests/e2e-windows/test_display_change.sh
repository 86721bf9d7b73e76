#!/usr/bin/env bash
# tarnwick.exe under Wine follows a resolution changed while it is in full
# screen, as display settings change it (ChangeDisplaySettings, then
# WM_DISPLAYCHANGE): full screen covers the new 1280 x 720 screen, and
# leaving it gives the window its centred place on that screen, not the
# place it had on the larger one, now partly off the screen.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/e2e-windows/lib.sh"

set_display_mode="${TARNWICK_BUILD_DIR:?}/tests/e2e_set_display_mode.exe"
[ -e "$set_display_mode" ] || fail "no $set_display_mode (build the tests first)"
# The Linux tests' helper that adds a mode to the virtual screen, built here:
# the virtual server offers none but its first, and Wine offers the modes
# the server has when its desktop starts.
add_mode="$E2E_TMP/set_screen_mode"
cc -o "$add_mode" "$TARNWICK_SOURCE_DIR/tests/e2e/helpers/set_screen_mode.c" -lXrandr -lX11 ||
  fail "the screen-mode helper did not build"

start_display 1920x1080
"$add_mode" 1280 720 && "$add_mode" 1920 1080 || fail "the virtual screen does not take a 1280x720 mode"
start_wine
start_app
wait_window
wait_active

expect_geometry() {  # expect_geometry "X Y W H" LABEL
  local seen=""
  for _ in $(seq 400); do
    seen=$(client_geometry)
    [ "$seen" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: client area '$seen', expected '$1'"
}

expect_geometry "480 270 960 540" "at start"
alt_enter_until "0 0 1920 1080" "full screen"
wine "$set_display_mode" 1280 720 || fail "the display mode could not be set to 1280x720"
expect_geometry "0 0 1280 720" "full screen after the change to 1280x720"
wait_active
alt_enter_until "320 180 640 360" "back to the window, centred on the new screen"
wait_active
hold Escape 0.4
wait_app_exit 20
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
