#!/usr/bin/env bash
# KDE's compositor: KWin 5.27's virtual backend, one 1920 x 1080 output,
# the program on it natively. Pictures are KWin's screenshots of the
# workspace (org.kde.KWin.ScreenShot2), keys its fake input protocol (a
# helper of ours binds it; KWin offers it to any client with the permission
# checks off, and reads the client's program from /proc, so the helper runs
# as KWin's user). The output's scale is given only at KWin's start, so KWin
# starts once for the windowed and full-screen rows and once per other scale:
#   size_1 / size_2 / size_1_5   started at scale 1, 2 and 1.5 the window
#                                is 960 x 540 real pixels, half the screen
#   fullscreen_vsync_off / _on   Alt+Enter and back: where it was
#   unfocused / minimised        at rest: no processor time
#   no_inhibition                no call on the screen saver service, no
#                                idle inhibitor where that service is missing
#   title_bar                    skipped: KWin draws its own (server-side)
#                                title bar with its decoration plugin
#                                (Breeze), which kwin-wayland does not pull in
#   first_frame_unfocused        skipped: KWin gives every new window the
#                                focus
source "$(dirname "$0")/../lib/compositors.sh"

command -v kwin_wayland >/dev/null || fail "kwin_wayland is needed (tools/setup-deps.sh installs kwin-wayland)"
FAKE_INPUT="$TARNWICK_BUILD_DIR/tests/e2e_kwin_fake_input"
[ -x "$FAKE_INPUT" ] || fail "$FAKE_INPUT is not built"

# Debian's binary carries a file capability (cap_sys_resource), which a
# container may refuse to execute; a copy has none, and KWin needs none.
mkdir -p "$COMP_RUNTIME/bin"
cp "$(command -v kwin_wayland)" "$COMP_RUNTIME/bin/kwin_wayland"
chmod 0755 "$COMP_RUNTIME/bin" "$COMP_RUNTIME/bin/kwin_wayland"

declare -A KEYCODE=([Return]=28 [Alt]=56 [Escape]=1 [Shift]=42 [v]=47 [h]=35)
KWIN_PID="" INPUT_PID="" KWIN_STARTS=0
start_kwin() {  # start_kwin SCALE
  stop_kwin
  local w h
  w=$(awk -v s="$1" 'BEGIN { printf "%d", 1920 / s }') h=$(awk -v s="$1" 'BEGIN { printf "%d", 1080 / s }')
  KWIN_STARTS=$((KWIN_STARTS + 1))
  local socket="wayland-kwin-$KWIN_STARTS"
  as_user_cmd
  "${AS_USER[@]}" env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    QT_QPA_PLATFORM=wayland-org.kde.kwin.qpa "$COMP_RUNTIME/bin/kwin_wayland" --virtual --no-lockscreen \
    --socket "$socket" --width "$w" --height "$h" --scale "$1" >"$E2E_TMP/kwin.log" 2>&1 &
  KWIN_PID=$!
  COMP_PIDS+=("$KWIN_PID")
  export WAYLAND_DISPLAY="$socket"
  wait_for 60 test -S "$COMP_RUNTIME/$socket" || fail "KWin did not start: $(tail -n 5 "$E2E_TMP/kwin.log")"
  wait_for 60 gdbus introspect --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 >/dev/null 2>&1 ||
    fail "KWin offers no screenshots: $(tail -n 5 "$E2E_TMP/kwin.log")"
  rm -f "$E2E_TMP/input.in"
  mkfifo -m 0600 "$E2E_TMP/input.in"
  : >"$E2E_TMP/input.out"
  "${AS_USER[@]}" "${HELPER_ENV[@]}" WAYLAND_DISPLAY="$socket" "$FAKE_INPUT" <"$E2E_TMP/input.in" >"$E2E_TMP/input.out" 2>"$E2E_TMP/input.err" &
  INPUT_PID=$!
  COMP_PIDS+=("$INPUT_PID")
  exec 7>"$E2E_TMP/input.in"
  wait_for 30 grep -qx ready "$E2E_TMP/input.out" ||
    fail "KWin's fake input: $(cat "$E2E_TMP/input.err" "$E2E_TMP/input.out")"
  INPUT_ANSWERS=0
}
stop_kwin() {
  [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null || true; APP_PID=""; }
  [ -n "$INPUT_PID" ] && { exec 7>&-; kill "$INPUT_PID" 2>/dev/null; wait "$INPUT_PID" 2>/dev/null || true; } || true
  [ -n "$KWIN_PID" ] && { kill "$KWIN_PID" 2>/dev/null; wait "$KWIN_PID" 2>/dev/null || true; } || true
  KWIN_PID="" INPUT_PID=""
}
input() {
  echo "$*" >&7
  INPUT_ANSWERS=$((INPUT_ANSWERS + 1))
  wait_for 30 sh -c "[ \$(grep -cE '^(ok|error)' '$E2E_TMP/input.out') -ge $INPUT_ANSWERS ]" ||
    fail "KWin's fake input did not answer '$*': $(cat "$E2E_TMP/input.err")"
  ! tail -n 1 "$E2E_TMP/input.out" | grep -q '^error' || fail "KWin's fake input: $*: $(tail -n 1 "$E2E_TMP/input.out")"
}
key() { input key "${KEYCODE[$1]}"; }
# A new window takes the focus.
focus_other() { :; }
alt_enter() { input down "${KEYCODE[Alt]}"; key Return; input up "${KEYCODE[Alt]}"; }

kwin_shot() {
  "${HELPER_ENV[@]}" "$DESKTOP_BUS" kwin-shot "$E2E_TMP/$1-output.ppm" 2>"$E2E_TMP/shot.err" ||
    fail "no screenshot from KWin: $(cat "$E2E_TMP/shot.err")"
  convert "$E2E_TMP/$1-output.ppm" "$E2E_TMP/$1-output.png"
}
SHOOTER=kwin_shot

# A script run in KWin (its D-Bus scripting): JS, the script's text.
kwin_script() {  # kwin_script NAME JS
  local file="$COMP_RUNTIME/$1.js" id
  echo "$2" >"$file"
  chmod 0644 "$file"
  id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript "$file" "$1-$RANDOM" |
    sed -E 's/^\(([0-9-]+),\)$/\1/')
  [ "${id:-}" -ge 0 ] 2>/dev/null || fail "KWin did not load script $1: $id"
  gdbus call --session -d org.kde.KWin -o "/Scripting/Script$id" -m org.kde.kwin.Script.run >/dev/null 2>&1 ||
    gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null ||
    fail "KWin did not run script $1"
}

fresh_app() {  # fresh_app LABEL
  [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null || true; APP_PID=""; }
  start_wayland_app
  wait_scene "$1"
}

set_scale() { start_kwin "$1"; }
row_size_2() { size_at 2; }
row_size_1_5() { size_at 1.5; }

row_minimised() {
  wait_box "960 540" "minimised: before"
  kwin_script minimise 'workspace.activeClient.minimized = true;'
  wait_scene_gone minimised "the window is still on the screen"
  wait_asleep "minimised"
}

start_session_bus
start_saver
start_kwin 1
fresh_app "start"
wait_drawing "start"
wait_box "960 540" "size at scale 1"
echo "ok [size at scale 1]: $BOX"
skip_row title_bar "KWin draws the title bar itself, with its decoration plugin (Breeze), which kwin-wayland does not install"
skip_row first_frame_unfocused "KWin gives every new window the focus"

ROWS=(fullscreen_vsync_off fullscreen_vsync_on unfocused no_inhibition minimised no_idle_inhibitor size_2 size_1_5)
run_rows
kill -TERM "$APP_PID"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"
echo "PASS"
