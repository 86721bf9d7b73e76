#!/usr/bin/env bash
# The X11 desktop's rows of the desktop tables (Xvfb with openbox, or with
# no window manager), on a private session bus:
#   screen_saver_service   windowed and full screen, the screen saver
#                          service on the bus is never asked to inhibit nor
#                          told of user activity, and the X server's own
#                          saver is never suspended (given a 1 s timeout
#                          it comes on)
#   screen_saver_x11       the same with no such service on the bus, where
#                          SDL would fall back to XScreenSaverSuspend
#   first_frame_unfocused  skipped: no X11 window of the program maps
#                          without the focus here
#   forced_wayland         SDL_VIDEODRIVER=wayland with no compositor (and
#                          no runtime folder) but DISPLAY set: no text of
#                          libwayland's on standard error, the error box on
#                          X11, status 1 once it is dismissed
source "$(dirname "$0")/../lib/compositors.sh"
SAVER_STATE="$TARNWICK_BUILD_DIR/tests/e2e_saver_state"
[ -x "$SAVER_STATE" ] || fail "$SAVER_STATE is not built"
unset XDG_RUNTIME_DIR

x_shot() {
  import -window root "$E2E_TMP/$1-output.png" 2>/dev/null || fail "no screenshot of the display"
}
SHOOTER=x_shot

# The X server's saver, given a timeout of 1 s, comes on while no input
# arrives; a client's XScreenSaverSuspend (which its state does not show)
# keeps it off. Then back to its usual timeout, reset.
saver_on() { [ "$("${HELPER_ENV[@]}" "$SAVER_STATE" | cut -d' ' -f1)" = on ]; }
not_suspended() {  # not_suspended LABEL
  "${HELPER_ENV[@]}" "$SAVER_STATE" >/dev/null || fail "[$1] the X server's screen saver state cannot be read"
  xset s 1 1
  wait_for 20 saver_on || fail "[$1] the X server's screen saver does not come on: suspended ($("${HELPER_ENV[@]}" "$SAVER_STATE"))"
  xset s 600 600
  xset s reset
}

# Windowed, full screen and windowed again, the saver checked in each.
saver_round() {  # saver_round LABEL
  start_app
  wait_window
  wait_drawing "$1: windowed"
  not_suspended "$1: windowed"
  xdotool key --clearmodifiers alt+Return
  wait_geometry "0 0 1920 1080" "$1: full screen"
  wait_drawing "$1: full screen"
  not_suspended "$1: full screen"
  xdotool key --clearmodifiers alt+Return
  wait_geometry "480 270 960 540" "$1: windowed again"
  not_suspended "$1: windowed again"
  no_inhibition "$1"
  kill -TERM "$APP_PID"
  wait_app_exit 60
  [ "$APP_STATUS" = 0 ] || fail "[$1] SIGTERM: exit status $APP_STATUS"
}

row_screen_saver_service() {
  saver_round "X11, screen saver service present"
}

row_screen_saver_x11() {
  stop_saver
  saver_round "X11, no screen saver service"
}

# With no window manager the window takes the focus itself when it maps
# (SDL sets the input focus), so no X11 window of the program maps without
# it here.
row_first_frame_unfocused() {
  skip_row "X11 first frame without the focus" \
    "the window takes the input focus itself when it maps, even with no window manager"
}

row_forced_wayland() {
  (cd "$(asset_dir)" && exec env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=wayland "$TARNWICK_BIN" \
    >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  local box=""
  for _ in $(seq 1200); do
    box=$(wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }')
    [ -n "$box" ] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$box" ] || fail "[forced Wayland, no compositor] no error box on X11; stderr: $(tr '\n' '|' <"$E2E_TMP/stderr")"
  wmctrl -i -a "$box"
  wait_focus "$box" "forced Wayland: the error box"
  xdotool key --clearmodifiers Return
  wait_app_exit 60
  [ "$APP_STATUS" = 1 ] || fail "[forced Wayland, no compositor] status $APP_STATUS, expected 1"
  ! grep -q 'XDG_RUNTIME_DIR\|^error: ' "$E2E_TMP/stderr" ||
    fail "[forced Wayland, no compositor] libwayland's own text on standard error: $(tr '\n' '|' <"$E2E_TMP/stderr")"
  [ "$(grep -c . "$E2E_TMP/stderr")" -ge 1 ] || fail "[forced Wayland, no compositor] nothing on standard error"
  echo "ok [forced Wayland, no compositor]: $(tr '\n' '|' <"$E2E_TMP/stderr")"
}

start_session_bus
start_saver
start_display 1920x1080
ROWS=(screen_saver_service screen_saver_x11 first_frame_unfocused forced_wayland)
run_rows
echo "PASS"
