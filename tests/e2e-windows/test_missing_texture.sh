#!/usr/bin/env bash
# tarnwick.exe under Wine, started in a folder that lacks floor_color_map.jpg:
# the "Error" box names the texture, no main window is shown, and the program
# ends with status 1 once Return dismisses the box.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/windows.sh"

start_display 1920x1080
start_wine
dir=$(asset_dir)
rm -f "$dir/floor_color_map.jpg"
start_app "$dir"

error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}
box=""
for _ in $(seq 600); do
  box=$(error_box || true)
  [ -n "$box" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended without showing an error box"
  sleep 0.05
done
[ -n "$box" ] || fail "no window titled Error"
if xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1; then
  fail "the main window is shown although start-up failed"
fi

# The box's text, read from its window.
WIN=$((box))
wait_active
import -window "$box" "$E2E_TMP/box.png"
convert "$E2E_TMP/box.png" -colorspace gray -resize 400% "$E2E_TMP/box-text.png"
text=$(tesseract "$E2E_TMP/box-text.png" - --psm 6 2>/dev/null || true)
grep -q 'Application initialization failed' <<<"$text" || { echo "$text" >&2; fail "the box lacks the failure line"; }
grep -q 'floor_color_map.jpg' <<<"$text" || { echo "$text" >&2; fail "the box does not name the texture"; }

kill -0 "$APP_PID" 2>/dev/null || fail "the program did not wait for the box to be dismissed"
hold Return 0.2
wait_app_exit 20
[ "$APP_STATUS" = 1 ] || fail "dismissing the box gave status $APP_STATUS, expected 1"
echo "PASS"
