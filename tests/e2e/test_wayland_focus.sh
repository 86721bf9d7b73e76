#!/usr/bin/env bash
# On a Wayland desktop the keyboard focus is the activation (a client is told
# nothing of being minimised):
#   - with the focus on an empty workspace the program draws nothing and
#     uses no processor time at all;
#   - back on its workspace it draws again;
#   - when the compositor goes away, the program ends with status 1 and one
#     line of its own naming the display.
source "$(dirname "$0")/wayland_lib.sh"

start_sway
start_wl_app
wait_wl_window
wait_wl "True" "start" focused
wait_drawing "start"

swaymsg workspace 2 >/dev/null || fail "sway did not switch to workspace 2"
wait_wl "False" "on an empty workspace" focused
# The last frames and the deactivation settle; then it sleeps.
wait_for 30 sh -c "a=\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat); sleep 0.5; [ \"\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat)\" = \"\$a\" ]" ||
  fail "the program does not come to rest without the focus: $(wl_state)"
before=$(all_ticks)
sleep 3
used=$(($(all_ticks) - before))
[ "$used" -eq 0 ] || fail "without the focus the program used $used ticks in 3 s"

swaymsg workspace 1 >/dev/null || fail "sway did not switch back to workspace 1"
wait_wl "True" "back on its workspace" focused
wait_drawing "back on its workspace"

display="$WAYLAND_DISPLAY"
kill "$SWAY_PID"
wait "$SWAY_PID" 2>/dev/null || true
SWAY_PID=""
wait_app_exit 60
[ "$APP_STATUS" != timeout ] || fail "the program still runs 60 s after the compositor went away"
[ "$APP_STATUS" = 1 ] || fail "status $APP_STATUS after the compositor went away, expected 1"
lines=$(grep -c . "$E2E_TMP/stderr" || true)
[ "$lines" -eq 1 ] || fail "expected one line on standard error, got $lines: $(cat "$E2E_TMP/stderr")"
grep -qF "Tarnwick: lost the connection to the display $display" "$E2E_TMP/stderr" ||
  fail "standard error says '$(cat "$E2E_TMP/stderr")'"
echo "PASS"
