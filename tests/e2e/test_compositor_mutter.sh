#!/usr/bin/env bash
# GNOME's compositor: mutter 43 headless with one 1920 x 1080 virtual
# monitor, the program on it natively (xdg-shell, EGL, its title bar drawn
# by libdecor's plugin). Pictures are mutter's screen cast of the monitor
# (PipeWire, read by GStreamer), keys and the pointer its remote desktop,
# scales its display configuration (fractional ones through the
# scale-monitor-framebuffer feature). One mutter for the whole table:
#   size_1 / size_2 / size_1_5   started at scale 1, 2 and 1.5 the window
#                                is 960 x 540 real pixels, half the screen
#   title_bar                    a title bar above the scene; a double
#                                click on it does not maximise the window
#   fullscreen_vsync_off / _on   Alt+Enter and back puts the window where it
#                                was, with vertical sync off and on (V)
#   unfocused / minimised        at rest: no processor time
#   first_frame_unfocused        a window that maps without the focus shows
#                                the scene, not black
#   no_inhibition                the screen saver is never inhibited: no
#                                call on the screen saver service (windowed
#                                and full screen), no idle inhibitor where
#                                that service is missing
source "$(dirname "$0")/../lib/compositors.sh"

for tool in mutter pipewire wireplumber gst-launch-1.0 gdbus dbus-daemon; do
  command -v "$tool" >/dev/null || fail "$tool is needed (tools/setup-deps.sh installs it)"
done
gst-inspect-1.0 pipewiresrc >/dev/null 2>&1 || fail "GStreamer's pipewiresrc is needed (gstreamer1.0-pipewire)"

declare -A KEYSYM=([Return]=ff0d [Alt]=ffe9 [Escape]=ff1b [Shift]=ffe1 [Super]=ffeb [v]=0076 [h]=0068)
REMOTE_PID="" REMOTE_IN=""
# The remote desktop session, linked to a screen cast of the monitor; a
# monitor change ends it, and this starts a new one.
start_remote() {
  [ -n "$REMOTE_PID" ] && { exec 7>&-; kill "$REMOTE_PID" 2>/dev/null; wait "$REMOTE_PID" 2>/dev/null; } || true
  rm -f "$E2E_TMP/remote.in"
  mkfifo -m 0600 "$E2E_TMP/remote.in"
  : >"$E2E_TMP/remote.out"
  "${HELPER_ENV[@]}" "$DESKTOP_BUS" mutter-remote <"$E2E_TMP/remote.in" >"$E2E_TMP/remote.out" 2>"$E2E_TMP/remote.err" &
  REMOTE_PID=$!
  COMP_PIDS+=("$REMOTE_PID")
  exec 7>"$E2E_TMP/remote.in"
  wait_for 30 grep -q '^node ' "$E2E_TMP/remote.out" ||
    fail "mutter's screen cast did not start: $(cat "$E2E_TMP/remote.err" "$E2E_TMP/remote.out")"
  CAST_NODE=$(awk '/^node /{ print $2; exit }' "$E2E_TMP/remote.out")
  REMOTE_ANSWERS=0
}
# One command to the session; waits for its answer.
remote() {
  echo "$*" >&7
  REMOTE_ANSWERS=$((REMOTE_ANSWERS + 1))
  wait_for 30 sh -c "[ \$(grep -cE '^(ok|error)' '$E2E_TMP/remote.out') -ge $REMOTE_ANSWERS ]" ||
    fail "mutter's remote desktop did not answer '$*': $(tail -n 3 "$E2E_TMP/remote.out") $(cat "$E2E_TMP/remote.err")"
  ! tail -n 1 "$E2E_TMP/remote.out" | grep -q '^error' || fail "mutter's remote desktop: $*: $(tail -n 1 "$E2E_TMP/remote.out")"
}
key() { remote key "${KEYSYM[$1]}"; }
# A new window takes the focus.
focus_other() { :; }
alt_enter() { remote down "${KEYSYM[Alt]}"; key Return; remote up "${KEYSYM[Alt]}"; }

mutter_shot() {
  timeout 30 gst-launch-1.0 -q pipewiresrc path="$CAST_NODE" num-buffers=1 always-copy=true ! videoconvert ! pngenc ! \
    filesink location="$E2E_TMP/$1-output.png" >"$E2E_TMP/gst.log" 2>&1 ||
    fail "no picture from mutter's screen cast: $(tail -n 3 "$E2E_TMP/gst.log")"
}
SHOOTER=mutter_shot

set_scale() {  # set_scale SCALE
  local set
  set=$("${HELPER_ENV[@]}" "$DESKTOP_BUS" mutter-scale "$1") || fail "mutter did not take scale $1"
  awk -v a="$set" -v b="$1" 'BEGIN { exit !(a - b < 0.01 && b - a < 0.01) }' || fail "mutter offers $set, not scale $1"
  start_remote
}

# A fresh program at the current scale, focused by a click on its scene.
fresh_app() {  # fresh_app LABEL
  [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null || true; APP_PID=""; }
  # A key first: the remote desktop's keyboard is the seat's only one, and
  # mutter gives a new window the focus only where the seat has a keyboard.
  key Shift
  start_wayland_app
  wait_scene "$1"
}

row_size_1() { size_at 1; }
row_size_2() { size_at 2; }
row_size_1_5() { size_at 1.5; }

row_title_bar() {
  wait_box "960 540" "title bar"
  read -r w h x y <<<"$BOX"
  # The bar: the rows above the scene, greys (no warm, no desktop blue).
  bar=$(convert "$E2E_TMP/last-output.png" -crop "${w}x8+${x}+$((y - 12))" +repage -colorspace HSL -channel G \
    -separate -format '%[fx:mean]' info: 2>/dev/null)
  awk -v s="$bar" 'BEGIN { exit !(s < 0.15) }' || fail "[title bar] no grey bar above the scene (saturation $bar)"
  cp "$E2E_TMP/last-output.png" "$E2E_TMP/title-output.png"
  # A double click on the bar's middle; then H (help), whose overlay shows
  # the click was handled before it: the size is still the window's own.
  remote motion "$((x + w / 2))" "$((y - 12))"
  remote button 272
  remote button 272
  key h
  wait_box_overlay "$w $h $x $y" 'to exit' "title bar: after a double click"
  key h
  echo "ok [title bar]: a bar above the scene, no maximise"
}

# By the title bar's minimise button (libdecor's: the third from the
# right, 81 pixels from the scene's right edge, in the bar's middle).
row_minimised() {
  wait_box "960 540" "minimised: before"
  read -r w h x y <<<"$BOX"
  remote motion "$((x + w - 81))" "$((y - 12))"
  remote button 272
  # Away from where a window's buttons will be: a hovered button is orange.
  remote motion 5 5
  wait_scene_gone minimised "the minimise button left the window on the screen"
  wait_asleep "minimised"
}

row_first_frame_unfocused() {
  # The seat has no keyboard until the remote desktop sends a key: a new
  # mutter session's first window maps without the focus. Once the window
  # is configured and the program at rest, what it drew is on the screen.
  start_wayland_app
  wait_for 60 grep -q 'xdg_surface@[0-9]*\.ack_configure' "$E2E_TMP/stderr" ||
    { fail_if_ended_before_window; fail "[first frame without the focus] the window was never configured: $(state_line)"; }
  wait_asleep "first frame without the focus: at rest"
  shot first
  BOX=$(content_box first)
  [ -n "$BOX" ] || fail "[first frame without the focus] the window shows no scene: $(state_line)"
  box_matches "$BOX" "960 540" 1 || fail "[first frame without the focus] the scene is $BOX, not 960 x 540"
  echo "ok [first frame without the focus]: $BOX"
  kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
}

# The program, started once a key has given the seat a keyboard, focused.
start_focused() {
  key Shift
  fresh_app "start"
  wait_drawing "start"
}

start_session_bus
as_user gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']" ||
  fail "gsettings could not set mutter's experimental features"
as_user_bg pipewire.log pipewire
wait_for 30 test -S "$COMP_RUNTIME/pipewire-0" || fail "pipewire did not start: $(tail -n 5 "$E2E_TMP/pipewire.log")"
as_user_bg wireplumber.log wireplumber
as_user_bg mutter.log mutter --headless --wayland --no-x11 --wayland-display=wayland-mutter --virtual-monitor 1920x1080
export WAYLAND_DISPLAY=wayland-mutter
wait_for 60 gdbus introspect --session -d org.gnome.Mutter.ScreenCast -o /org/gnome/Mutter/ScreenCast >/dev/null 2>&1 ||
  fail "mutter did not start: $(tail -n 5 "$E2E_TMP/mutter.log")"
wait_for 30 test -S "$COMP_RUNTIME/wayland-mutter" || fail "mutter has no Wayland socket"
start_saver
start_remote

ROWS=(first_frame_unfocused)
run_rows
start_focused
# The scales come last: each starts a program of its own.
ROWS=(title_bar fullscreen_vsync_off fullscreen_vsync_on unfocused no_inhibition minimised
  no_idle_inhibitor size_1 size_2 size_1_5)
run_rows
kill -TERM "$APP_PID"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"
echo "PASS"
