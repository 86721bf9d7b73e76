#!/usr/bin/env bash
# Started in a folder that lacks floor_color_map.jpg, the demo reports the
# missing texture in an error box and on standard error, shows no main
# window, and ends with a non-zero status once the box is dismissed.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"


start_display
dir=$(asset_dir)
[ -f "$dir/ball_color_map.jpg" ] && [ -f "$dir/floor_light_map.jpg" ] || fail "assets/ lacks the textures"
rm -f "$dir/floor_color_map.jpg"
start_app "$dir"

# The box's title is a UTF-8 WM_NAME, which xdotool's name search does not
# read; the window manager's client list (wmctrl) has it.
error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}

box=""
for _ in $(seq 1200); do
  box=$(error_box || true)
  [ -n "$box" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended without showing an error box"
  sleep 0.05
done
[ -n "$box" ] || fail "no window titled Error"
if xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1; then
  fail "the main window is shown although start-up failed"
fi

# The box waits for the user; the program must still be running.
kill -0 "$APP_PID" 2>/dev/null || fail "the program did not wait for the box to be dismissed"
wmctrl -i -a "$box"
wait_focus "$box" "error box"
xdotool key --clearmodifiers Return

wait_app_exit 60
[ "$APP_STATUS" != timeout ] || fail "the program did not end after the box was dismissed"
[ "$APP_STATUS" != 0 ] || fail "a failed start-up ended with status 0"

expected=$'Application initialization failed!\n\nFailed to load texture: floor_color_map.jpg'
grep -qxF "Application initialization failed!" "$E2E_TMP/stderr" || {
  cat "$E2E_TMP/stderr" >&2; fail "standard error lacks the failure line"; }
# The three lines appear together and in order.
if ! awk -v want="$expected" '{ text = text (NR > 1 ? "\n" : "") $0 } END { exit index(text, want) ? 0 : 1 }' \
    "$E2E_TMP/stderr"; then
  cat "$E2E_TMP/stderr" >&2
  fail "standard error does not carry the message"
fi
echo "PASS (status $APP_STATUS)"
