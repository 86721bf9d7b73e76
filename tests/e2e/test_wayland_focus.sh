#!/usr/bin/env bash
# On a Wayland desktop the keyboard focus is the activation (a client is told
# nothing of being minimised):
#   - with the focus on an empty workspace the program draws nothing and
#     uses no processor time at all;
#   - back on its workspace it draws again;
#   - a size the compositor imposes on the fixed-size window (tiled) is
#     filled, the picture undistorted;
#   - when the compositor goes away, the program ends with status 1 and one
#     line of its own naming the display;
#   - a window mapped without the focus (a seat without a keyboard yet)
#     shows the scene, drawn once: the frame counter has not counted it, the
#     picture stays as it is, and the program sleeps until the focus comes.
source "$(dirname "$0")/../lib/wayland.sh"

# Comes to rest: no processor time for half a second.
wait_rest() {  # wait_rest LABEL
  wait_for 30 sh -c "a=\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat); sleep 0.5; [ \"\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat)\" = \"\$a\" ]" ||
    fail "[$1] the program does not come to rest without the focus: $(wl_state)"
}

start_sway
start_app
wait_wl_window
wait_rest "mapped without the focus"
wl_shot unfocused
colours=$(convert "$E2E_TMP/unfocused.png" -format '%k' info:)
[ "$colours" -gt 1000 ] || fail "a window mapped without the focus shows $colours colours, not the scene"
overlay_text unfocused | grep -Eq '^FPS: ?0$' || fail "the unfocused frame was counted: $(overlay_text unfocused | tr '\n' '|')"
before=$(all_ticks)
sleep 2
used=$(($(all_ticks) - before))
[ "$used" -eq 0 ] || fail "mapped without the focus the program used $used ticks in 2 s"
wl_shot unfocused2
[ "$(compare -metric AE "$E2E_TMP/unfocused.png" "$E2E_TMP/unfocused2.png" null: 2>&1)" = 0 ] ||
  fail "the picture changed while the window had no focus"
# The keyboard comes: the focus with it, and the frames.
start_keyboard
wait_wl "True" "the keyboard came" focused
wait_drawing "the keyboard came"
kill "$APP_PID"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"

start_wl_app
wait_wl_window
wait_wl "True" "start" focused
wait_drawing "start"

swaymsg workspace 2 >/dev/null || fail "sway did not switch to workspace 2"
wait_wl "False" "on an empty workspace" focused
# The last frames and the deactivation settle; then it sleeps.
wait_rest "on an empty workspace"
before=$(all_ticks)
sleep 3
used=$(($(all_ticks) - before))
[ "$used" -eq 0 ] || fail "without the focus the program used $used ticks in 3 s"

swaymsg workspace 1 >/dev/null || fail "sway did not switch back to workspace 1"
wait_wl "True" "back on its workspace" focused
wait_drawing "back on its workspace"

# A size the compositor imposes anyway (tiled, between wide gaps: 720 x
# 1080, taller than wide): the picture fills it and the ball stays round.
swaymsg "[pid=$APP_PID] floating disable" >/dev/null || fail "sway did not tile the window"
swaymsg gaps horizontal current set 600 >/dev/null || fail "sway did not take the gaps"
wait_wl "con 720 1080" "tiled" type rect.width rect.height
shape=""
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
  wl_shot tiled
  # The ball: the strongly coloured pixels about the middle.
  shape=$(convert "$E2E_TMP/tiled.png" -gravity center -crop 80%x60%+0+0 +repage -sample 50% \
    -fx '(max(r,max(g,b)) - min(r,min(g,b))) > 0.35 ? 1 : 0' -trim -format '%w %h' info:)
  read -r ball_w ball_h <<<"$shape"
  # Until the first frame of the new size, the compositor shows the last
  # one, in which the ball is round too: the filled bottom row tells them apart.
  bottom=$(convert "$E2E_TMP/tiled.png" -gravity south -crop 720x1+0+0 +repage -format '%k' info:)
  [ "$bottom" -gt 20 ] && [ "$ball_h" -gt 10 ] && [ $((ball_w * 10)) -ge $((ball_h * 9)) ] &&
    [ $((ball_w * 10)) -le $((ball_h * 11)) ] && break
done
[ "$bottom" -gt 20 ] || fail "the picture does not fill the imposed size (its bottom row has $bottom colours)"
[ "$ball_h" -gt 10 ] && [ $((ball_w * 10)) -ge $((ball_h * 9)) ] && [ $((ball_w * 10)) -le $((ball_h * 11)) ] ||
  fail "in the imposed 720 x 1080 the ball is $shape (width height), not round"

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
