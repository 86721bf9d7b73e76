#!/usr/bin/env bash
# Full screen covers the screen as it is at the switch: the resolution is
# changed (RandR) while the program runs, the window, now partly off the
# screen, is given its centred place on the new one, Alt+Enter makes a window
# of the new size, and the next Alt+Enter brings back the window as it was. A
# program started after the change places its window by the new size.
source "$(dirname "$0")/../lib/e2e.sh"

set_mode="${TARNWICK_BUILD_DIR:?}/tests/e2e_set_screen_mode"
[ -x "$set_mode" ] || fail "no $set_mode (build the tests first)"

# Changed while the program runs.
start_display 1920x1080
start_app
wait_window
wait_geometry "480 270 960 540" "at start on 1920x1080"
wait_focus "$WIN" "at start"
"$set_mode" 1280 720 || fail "the virtual screen could not be set to 1280x720"
[ "$(xdpyinfo | awk '/dimensions:/{print $2}')" = 1280x720 ] || fail "the screen did not become 1280x720"
wait_geometry "320 180 640 360" "the window after the change to 1280x720"

wait_focus "$WIN" "after the change"
xdotool key alt+Return
wait_geometry "0 0 1280 720" "full screen after the change to 1280x720"
xdotool key alt+Return
wait_geometry "320 180 640 360" "back from full screen: the window as it was"

xdotool key Escape
wait_app_exit 30
[ "$APP_STATUS" = 0 ] || fail "Escape: status $APP_STATUS"
stop_display

# Changed before the program starts: the window is placed by the new size.
start_display 1920x1080
"$set_mode" 1280 720 || fail "the virtual screen could not be set to 1280x720"
start_app
wait_window
wait_geometry "320 180 640 360" "placed on a 1280x720 screen"
wait_focus "$WIN" "placed on 1280x720"
xdotool key alt+Return
wait_geometry "0 0 1280 720" "full screen on 1280x720"
xdotool key Escape
wait_app_exit 30
[ "$APP_STATUS" = 0 ] || fail "Escape: status $APP_STATUS"
echo "ok: full screen follows the resolution at each switch"
