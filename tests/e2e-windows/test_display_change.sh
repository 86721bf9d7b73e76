#!/usr/bin/env bash
# tarnwick.exe under Wine follows a resolution changed while it is in full
# screen, as display settings change it (ChangeDisplaySettings, then
# WM_DISPLAYCHANGE): full screen covers the new 1280 x 720 screen, and
# leaving it gives the window its centred place on that screen, not the
# place it had on the larger one, now partly off the screen.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/windows.sh"

start_display_with_modes
start_wine
start_app
wait_window
wait_active

expect_geometry "480 270 960 540" "at start"
alt_enter_until "0 0 1920 1080" "full screen"
wine "$SET_DISPLAY_MODE" 1280 720 || fail "the display mode could not be set to 1280x720"
expect_geometry "0 0 1280 720" "full screen after the change to 1280x720"
wait_active
alt_enter_until "320 180 640 360" "back to the window, centred on the new screen"
wait_active
hold Escape 0.4
wait_app_exit 20
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
