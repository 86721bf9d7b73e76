#!/usr/bin/env bash
# The program on a Wayland desktop (headless sway, no XWayland), with DISPLAY
# set as well, as on a desktop that runs XWayland:
#   - it runs natively on Wayland and opens no X11 connection; the user's
#     SDL_VIDEODRIVER=x11 still wins;
#   - the window is 960 x 540, centred and floating as sway reports it, with
#     no window rule; titled "Tarnwick", app_id the desktop entry's id;
#   - the overlay reads 4x multisampling (llvmpipe's most on EGL), 1x
#     anisotropic filtering (the llvmpipe rule), vertical sync disabled;
#   - W rolls the ball, H shows the help and back, V switches vertical sync
#     and back, Alt+Enter covers the output and comes back, Escape ends the
#     program with status 0, and so does SIGTERM while it sleeps;
#   - a start-up error without the message box's helper (zenity) still
#     reaches the user on standard error, with status 1.
source "$(dirname "$0")/../lib/wayland.sh"

start_sway

# A start-up error on a Wayland desktop without X11 (SDL would fall back to
# its X11 box where DISPLAY is set) where no zenity can be found: SDL's box
# cannot be shown, the text is on standard error and the status is 1.
start_keyboard
mkdir -p "$E2E_TMP/empty"
(cd "$E2E_TMP/empty" && exec env -u DISPLAY PATH=/nonexistent "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
APP_PID=$!
wait_app_exit 60
[ "$APP_STATUS" = 1 ] || fail "a missing texture without zenity gave status $APP_STATUS, expected 1"
grep -q "ball_color_map.jpg" "$E2E_TMP/stderr" || fail "the error is not on standard error: $(cat "$E2E_TMP/stderr")"

# An X display that only counts the connections made to it.
FAKE_X=$((200 + $$ % 5000))
while [ -e "/tmp/.X11-unix/X$FAKE_X" ]; do FAKE_X=$((FAKE_X + 1)); done
python3 - "$FAKE_X" "$E2E_TMP/x-connections" <<'EOF' &
import os, socket, sys, threading
number, log = sys.argv[1], sys.argv[2]
open(log, "w").close()
def serve(address):
    s = socket.socket(socket.AF_UNIX)
    s.bind(address)
    s.listen(8)
    while True:
        c, _ = s.accept()
        with open(log, "a") as f:
            f.write("connection\n")
        c.close()
os.makedirs("/tmp/.X11-unix", exist_ok=True)
path = "/tmp/.X11-unix/X" + number
for address in ("\0" + path, path):
    threading.Thread(target=serve, args=(address,), daemon=True).start()
threading.Event().wait()
EOF
FAKE_X_PID=$!
trap 'kill $FAKE_X_PID 2>/dev/null; rm -f /tmp/.X11-unix/X$FAKE_X; wl_cleanup' EXIT
wait_for 10 test -S "/tmp/.X11-unix/X$FAKE_X" || fail "the counting X display did not start"
# It counts: an X client's connection shows.
timeout 5 xdpyinfo -display ":$FAKE_X" >/dev/null 2>&1 || true
[ "$(grep -c . "$E2E_TMP/x-connections")" -ge 1 ] || fail "the counting X display saw no connection from xdpyinfo"
connections_before=$(grep -c . "$E2E_TMP/x-connections")
export DISPLAY=":$FAKE_X"

start_wl_app
wait_wl_window
wait_wl "floating_con 480 270 960 540" "window" type rect.x rect.y rect.width rect.height
[ "$(wl_window name)" = "Tarnwick" ] || fail "title '$(wl_window name)'"
[ "$(wl_window app_id)" = "org.tarnwick.Tarnwick" ] || fail "app_id '$(wl_window app_id)'"
wait_wl "True" "focus" focused

wait_overlay stats 'anti-aliasing: 4x' "multisampling"
grep -Eq 'filtering: [1lLI|]x' <<<"$(overlay_text stats)" || fail "anisotropic filtering: $(overlay_text stats | tr '\n' '|')"
grep -Eq 'ertical.*sab' <<<"$(overlay_text stats)" || fail "vertical sync: $(overlay_text stats | tr '\n' '|')"

# W, held for a second, moves the floor under the ball.
floor_change() {  # floor_change A B: pixels of the lower third that differ by more than 8 %
  convert "$E2E_TMP/$1.png" -gravity south -crop 100%x30%+0+0 +repage "$E2E_TMP/floor_a.png"
  convert "$E2E_TMP/$2.png" -gravity south -crop 100%x30%+0+0 +repage "$E2E_TMP/floor_b.png"
  compare -metric AE -fuzz 8% "$E2E_TMP/floor_a.png" "$E2E_TMP/floor_b.png" null: 2>&1 | awk '{ printf "%d\n", $1 }' || true
}
wl_shot before
wl_key -P w -s 1000 -p w
wl_shot after
[ "$(floor_change before after)" -gt 10000 ] || fail "holding W moved the floor by $(floor_change before after) pixels"

wl_key -k h
wait_overlay help 'to exit' "H shows the help"
wl_key -k h
wait_overlay stats2 'anti-aliasing' "H brings the statistics back"

wl_key -k v
wait_overlay vsync 'ertical.*nab' "V switches vertical sync on"
wl_key -k v
wait_overlay vsync2 'ertical.*sab' "V switches vertical sync off"

wl_key -P Alt_L -k Return -p Alt_L
wait_wl "1 0 0 1920 1080" "full screen" fullscreen_mode rect.x rect.y rect.width rect.height
wl_key -P Alt_L -k Return -p Alt_L
wait_wl "0 floating_con 480 270 960 540" "back from full screen" fullscreen_mode type rect.x rect.y rect.width rect.height

wl_key -k Escape
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
[ "$(grep -c . "$E2E_TMP/x-connections")" = "$connections_before" ] || fail "the program opened an X11 connection"

# SIGTERM while the program sleeps in its wait on the compositor (the focus
# on an empty workspace) ends it through its normal shut-down: status 0,
# nothing on standard error.
start_wl_app
wait_wl_window
swaymsg workspace 2 >/dev/null || fail "sway did not switch to workspace 2"
wait_wl "False" "on an empty workspace" focused
kill -TERM "$APP_PID"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "SIGTERM while asleep: status $APP_STATUS, expected 0"
[ ! -s "$E2E_TMP/stderr" ] || fail "SIGTERM while asleep wrote: $(cat "$E2E_TMP/stderr")"
swaymsg workspace 1 >/dev/null || fail "sway did not switch back to workspace 1"

# The user's own SDL_VIDEODRIVER wins: with x11 the program goes to the X
# display (which only counts, so the start fails) and not to sway.
SDL_VIDEODRIVER=x11 start_app
wait_app_exit 60
[ "$APP_STATUS" = 1 ] || fail "SDL_VIDEODRIVER=x11 against a display that refuses: status $APP_STATUS, expected 1"
[ "$(grep -c . "$E2E_TMP/x-connections")" -gt "$connections_before" ] ||
  fail "with SDL_VIDEODRIVER=x11 the program did not go to the X display: $(cat "$E2E_TMP/stderr")"
echo "PASS"
