# Helpers for the tables run on the desktops Linux users run: GNOME's
# compositor (mutter, headless), KDE's (KWin, virtual) and sway, each
# started once per table as an unprivileged user, on a private session bus
# that a listening screen saver service shares. The program runs natively
# on Wayland (no DISPLAY). Sourced by the tests after tests/lib/wayland.sh.
#
#   start_session_bus          a session bus of the table's own (any user may
#                              connect); sets DBUS_SESSION_BUS_ADDRESS
#   start_saver / stop_saver   the listening org.freedesktop.ScreenSaver;
#                              the calls made on it go to saver.log
#   as_user COMMAND...         COMMAND as the compositor's user, in its
#                              environment
#   shot NAME                  the output as NAME-output.png (real pixels),
#                              by the table's own shooter (SHOOTER)
#   content_box NAME           "W H X Y" of the scene in shot NAME: the
#                              warm pixels (floor, ball, overlay), which no
#                              compositor's background or title bar has;
#                              blank when none is seen; NAME.png becomes
#                              the scene cut out
#   wait_box "W H [X Y]" LABEL [TOL]   shoots until the scene's box is that,
#                              each figure within TOL pixels (default 1)
#   wait_asleep LABEL          waits for the program to rest in its wait for
#                              messages, then fails unless it used at most 2
#                              clock ticks over 3 s
#   no_inhibition LABEL        fails if the screen saver service was asked
#                              to inhibit or told of user activity, or the
#                              program's protocol log (WAYLAND_DEBUG) asks
#                              for an idle inhibitor
#   skip_row NAME REASON       reports a row skipped, by name, with why
#   wait_scene_gone LABEL WHY  shoots until the scene has left the screen,
#                              else fails with WHY
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"

: "${TARNWICK_BUILD_DIR:?TARNWICK_BUILD_DIR must name the build folder}"
DESKTOP_BUS="$TARNWICK_BUILD_DIR/tests/e2e_desktop_bus"
[ -x "$DESKTOP_BUS" ] || fail "$DESKTOP_BUS is not built"

# The helpers are test tools: under the sanitizer build their own leaks (GIO's
# replies, kept to the end) are not looked for.
HELPER_ENV=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")

COMP_PIDS=()
SAVER_PID=""
comp_cleanup() {
  local i
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$SAVER_PID" ] && kill "$SAVER_PID" 2>/dev/null || true
  for ((i = ${#COMP_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${COMP_PIDS[i]}" 2>/dev/null || true
  done
  # mutter, once PipeWire has gone under its screen cast, may not end on
  # SIGTERM, and the wait below would wait for it for ever: what is still
  # there after 10 s is killed.
  local pid
  for pid in "${COMP_PIDS[@]}"; do
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  # wl_cleanup waits for every child: an X table's server and window
  # manager are ended first.
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wl_cleanup
  rm -rf "$COMP_RUNTIME"
}
trap comp_cleanup EXIT

# The compositor's user, its runtime folder (which is also its home) and
# its environment: nothing of the test's own but the PATH. (sway's table
# starts sway with tests/lib/wayland.sh's folder of its own.)
COMP_RUNTIME=$(mktemp -d /tmp/tarnwick-desktop.XXXXXX)
USER_CMD=()
if [ "$(id -u)" = 0 ]; then
  chown "$(id -u nobody):$(id -g nobody)" "$COMP_RUNTIME"
  USER_CMD=(setpriv "--reuid=$(id -u nobody)" "--regid=$(id -g nobody)" --clear-groups)
fi
chmod 0700 "$COMP_RUNTIME"
export XDG_RUNTIME_DIR="$COMP_RUNTIME"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER DBUS_SESSION_BUS_ADDRESS
# The command line that runs a program as that user (AS_USER), made anew
# for the bus address of the moment. Backgrounded as a simple command, its
# process id is the program's own (env and setpriv execute it in place).
as_user_cmd() {
  AS_USER=(env -i PATH="$PATH" HOME="$COMP_RUNTIME" XDG_RUNTIME_DIR="$COMP_RUNTIME"
    XDG_CONFIG_HOME="$COMP_RUNTIME/.config" DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-}"
    GSETTINGS_BACKEND=keyfile "${USER_CMD[@]}")
}
as_user() {
  as_user_cmd
  "${AS_USER[@]}" "$@"
}
# Starts COMMAND as the compositor's user in the background, its output in
# LOG; it is ended with the table.
as_user_bg() {  # as_user_bg LOG COMMAND...
  local log=$1
  shift
  as_user_cmd
  "${AS_USER[@]}" "$@" >"$E2E_TMP/$log" 2>&1 &
  COMP_PIDS+=($!)
}

start_session_bus() {
  cat >"$COMP_RUNTIME/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$COMP_RUNTIME/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  chmod 0644 "$COMP_RUNTIME/bus.conf"
  as_user_bg dbus.log dbus-daemon --config-file="$COMP_RUNTIME/bus.conf" --nofork --nopidfile
  wait_for 30 test -S "$COMP_RUNTIME/bus" || fail "the session bus did not start: $(cat "$E2E_TMP/dbus.log")"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$COMP_RUNTIME/bus"
  wait_for 30 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetId >/dev/null 2>&1 || fail "the session bus does not answer"
}

start_saver() {
  : >"$E2E_TMP/saver.log"
  "${HELPER_ENV[@]}" "$DESKTOP_BUS" screensaver "$E2E_TMP/saver.log" >"$E2E_TMP/saver.out" 2>&1 &
  SAVER_PID=$!
  wait_for 30 grep -qx ready "$E2E_TMP/saver.out" || fail "the screen saver service did not start: $(cat "$E2E_TMP/saver.out")"
}

stop_saver() {
  kill "$SAVER_PID" 2>/dev/null || true
  wait "$SAVER_PID" 2>/dev/null || true
  SAVER_PID=""
}

# The program as lib.sh starts it, with its protocol log on standard error.
start_wayland_app() {
  WAYLAND_DEBUG=client start_app "$@"
}

shot() { "$SHOOTER" "$1"; }

content_box() {  # content_box NAME
  local box
  # A black border, so that the trim (which takes the corners' colour for
  # the background) trims the cold pixels even where the scene fills the
  # image.
  box=$(convert "$E2E_TMP/$1-output.png" -channel RGB -separate -delete 1 -compose Minus_Src -composite \
    +channel -threshold 2.5% -compose over -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
  # An image with nothing warm in it trims to a 1x1 or 0x0 box.
  case "$box" in
    0x0* | 1x1*) return 0 ;;
  esac
  box=$(awk -F '[x+]' '{ printf "%dx%d+%d+%d", $1, $2, $3 - 1, $4 - 1 }' <<<"$box")
  convert "$E2E_TMP/$1-output.png" -crop "$box" +repage "$E2E_TMP/$1.png"
  sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' <<<"$box"
}

# Whether "W H X Y" SEEN matches WANT ("W H" or "W H X Y") within TOL.
box_matches() {  # box_matches "SEEN" "WANT" TOL
  local seen=($1) want=($2) i
  [ "${#seen[@]}" = 4 ] || return 1
  for i in "${!want[@]}"; do
    local d=$((seen[i] - want[i]))
    [ "${d#-}" -le "$3" ] || return 1
  done
}

BOX=""
wait_box() {  # wait_box "W H [X Y]" LABEL [TOL]
  local deadline=$((SECONDS + 60)) n=0
  while [ "$SECONDS" -lt "$deadline" ]; do
    shot "box$n"
    BOX=$(content_box "box$n")
    if box_matches "$BOX" "$1" "${3:-1}"; then
      cp "$E2E_TMP/box$n.png" "$E2E_TMP/last.png"
      cp "$E2E_TMP/box$n-output.png" "$E2E_TMP/last-output.png"
      return 0
    fi
    n=$(((n + 1) % 2))
  done
  fail "[$2] the scene's box (W H X Y) is '${BOX:-nothing drawn}', expected '$1' within ${3:-1} px: $(state_line)"
}

# Reads the overlay from the last shot wait_box took, until it matches WANT.
wait_box_overlay() {  # wait_box_overlay "W H [X Y]" WANT LABEL
  local text=""
  for _ in $(seq 50); do
    wait_box "$1" "$3"
    text=$(overlay_text last)
    grep -Eq "$2" <<<"$text" && return 0
  done
  fail "[$3] the overlay never matched '$2'; it reads: $(tr '\n' '|' <<<"$text")"
}

state_line() {
  local all alive=ended
  [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null && alive=running
  all=$(all_ticks); sleep 1; all=$(($(all_ticks) - all))
  local wait="out of its wait for messages"
  in_message_wait && wait="asleep in its wait for messages"
  echo "program $alive, ${all} ticks in 1 s, $wait; stderr: $(grep -v '^\[' "$E2E_TMP/stderr" 2>/dev/null | tail -n 3 | tr '\n' '|')"
}

# At rest: out of frames and in its wait, then no processor time over 3 s.
wait_asleep() {  # wait_asleep LABEL
  wait_for 30 sh -c "a=\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat); sleep 0.5; [ \"\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat)\" = \"\$a\" ]" ||
    fail "[$1] the program does not come to rest: $(state_line)"
  local before used
  before=$(all_ticks)
  sleep 3
  used=$(($(all_ticks) - before))
  [ "$used" -le 2 ] || fail "[$1] the program used $used clock ticks in 3 s at rest"
  echo "ok [$1]: $used clock ticks in 3 s"
}

no_inhibition() {  # no_inhibition LABEL
  # (A compositor may ask whether the saver is active: KWin does.)
  ! grep -E '\.(Inhibit|SimulateUserActivity)$' "$E2E_TMP/saver.log" >/dev/null ||
    fail "[$1] the screen saver was inhibited: $(tr '\n' '|' <"$E2E_TMP/saver.log")"
  ! grep -E 'zwp_idle_inhibit_manager_v1@[0-9]+\.create_inhibitor' "$E2E_TMP/stderr" >/dev/null ||
    fail "[$1] the program asked for an idle inhibitor: $(grep -m1 create_inhibitor "$E2E_TMP/stderr")"
  echo "ok [$1]: no screen saver inhibition"
}

skip_row() { echo "skipped [$1]: $2"; }

# Shoots until the scene has left the screen (the window minimised).
wait_scene_gone() {  # wait_scene_gone LABEL WHY
  for _ in $(seq 300); do
    shot "$1"
    [ -z "$(content_box "$1")" ] && return 0
  done
  fail "[$1] $2"
}

# Rows every table has, on the table's own `key NAME` (a press and a
# release) and `alt_enter`:
#   fullscreen_vsync_off / _on   Alt+Enter and back puts the window where it
#                                was (the scene's box to the pixel), with
#                                vertical sync off and then on (V)
#   unfocused                    another window (a second instance of the
#                                program) takes the focus: at rest (the
#                                table's `focus_other PID` gives it the
#                                focus where the compositor does not)
#   no_inhibition                nothing inhibited the screen saver so far
round_trip() {  # round_trip LABEL
  wait_box "960 540" "$1: before"
  local before=$BOX
  alt_enter
  wait_box "1920 1080 0 0" "$1: full screen"
  alt_enter
  wait_box "$before" "$1: back from full screen" 0
  echo "ok [$1]: back at $BOX"
}
row_fullscreen_vsync_off() {
  wait_box_overlay "960 540" 'ertical.*(sab|dis)' "vsync off"
  round_trip "Alt+Enter, vsync off"
}
row_fullscreen_vsync_on() {
  key v
  wait_box_overlay "960 540" 'ertical.*(nab|ena)' "vsync on"
  round_trip "Alt+Enter, vsync on"
  key v
}

# Another program's window takes the focus: a second instance of this one.
row_unfocused() {
  wait_drawing "before another window"
  (cd "$(asset_dir)" && exec "$TARNWICK_BIN" >"$E2E_TMP/other.out" 2>"$E2E_TMP/other.err") &
  local other=$!
  focus_other "$other"
  wait_asleep "unfocused"
  kill "$other"
  wait "$other" 2>/dev/null || true
  wait_drawing "focused again"
}

row_no_inhibition() {
  no_inhibition "windowed and full screen, screen saver service present"
}

# With no screen saver service on the bus a fresh program (the table's
# `fresh_app LABEL`), windowed, full screen and back: SDL's fall-back, the
# idle inhibitor, would show in the protocol log.
row_no_idle_inhibitor() {
  stop_saver
  fresh_app "no idle inhibitor"
  wait_drawing "no idle inhibitor"
  alt_enter
  wait_box "1920 1080 0 0" "no idle inhibitor: full screen"
  alt_enter
  wait_box "960 540" "no idle inhibitor: windowed"
  no_inhibition "windowed and full screen, no screen saver service"
}

# The window's size in real pixels at SCALE (the table's `set_scale`), the
# program started there.
size_at() {  # size_at SCALE
  set_scale "$1"
  fresh_app "size at scale $1"
  wait_box "960 540" "size at scale $1"
  echo "ok [size at scale $1]: $BOX"
}

# Shoots until a scene is on the screen; BOX is its box.
wait_scene() {  # wait_scene LABEL
  for _ in $(seq 300); do
    shot fresh
    BOX=$(content_box fresh)
    [ -n "$BOX" ] && return 0
    fail_if_ended_before_window
  done
  fail "[$1] no scene on the screen: $(state_line)"
}


# Runs the rows named in ROWS, the functions row_NAME, in order.
run_rows() {
  local row
  for row in "${ROWS[@]}"; do
    echo "== $row"
    "row_$row"
  done
}
