#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck for one scripted session on
# a virtual X server with the openbox window manager: start, drive with the
# keys for a few seconds, H, V, Alt+Enter twice, Escape. Fails when memcheck
# finds a definite leak or a memory error outside the suppressed libraries
# (tests/lib/valgrind.supp), or when the program does not end with
# status 0.
#   TARNWICK_BIN        the program (default: build/tarnwick)
#   LEAK_CHECK_LOG      where memcheck's report goes (default: a scratch file,
#                       printed when the check fails)
#   LEAK_CHECK_START    seconds to wait for the window (default: 600; the
#                       software renderer is slow under valgrind)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export TARNWICK_SOURCE_DIR="$root"
export TARNWICK_BIN="${TARNWICK_BIN:-$root/build/tarnwick}"
[ -x "$TARNWICK_BIN" ] || { echo "no program at $TARNWICK_BIN (build it first)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed (tools/setup-deps.sh installs it)" >&2; exit 2; }
source "$(dirname "$0")/../lib/e2e.sh"

log="${LEAK_CHECK_LOG:-$E2E_TMP/memcheck.log}"
start_limit="${LEAK_CHECK_START:-600}"

# Held for longer than a frame: the program polls the keyboard once per
# frame, and under valgrind a frame takes a while.
hold() {  # hold SECONDS KEY...
  local seconds=$1; shift
  xdotool keydown "$@"; sleep "$seconds"; xdotool keyup "$@"
  sleep 1
}

alive() {
  kill -0 "$APP_PID" 2>/dev/null || { tail -n 40 "$log" >&2; fail "the program ended during the session ($*)"; }
}

# A smaller screen than the tests' keeps full-screen frames affordable under
# valgrind.
start_display 800x600
started=$SECONDS
(cd "$(asset_dir)" && exec valgrind --tool=memcheck --leak-check=full \
  --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --keep-debuginfo=yes --num-callers=40 ${LEAK_CHECK_VALGRIND_ARGS:-} \
  --suppressions="$(dirname "$0")/../lib/valgrind.supp" \
  --error-exitcode=99 --log-file="$log" \
  "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
APP_PID=$!

WIN=""
for _ in $(seq $((start_limit * 4))); do
  WIN=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n1 || true)
  [ -n "$WIN" ] && break
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.25
done
[ -n "$WIN" ] || { tail -n 40 "$log" >&2; fail "no window titled Tarnwick within ${start_limit} s"; }
echo "window after $((SECONDS - started)) s"
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
wait_focus "$WIN" "start"
wait_drawing "start"

# Each key is held for several frames' worth: under valgrind a frame takes
# a good part of a second or more.
hold 4 w;          alive "roll forward"
hold 3 a;          alive "turn left"
hold 3 Up Right;   alive "roll and turn right"
hold 3 s d;        alive "roll back and turn"
hold 3 h;          alive "H"
hold 3 v;          alive "V"

# Alt+Enter held until the client area is (yes) or is no longer (no) the
# whole screen, up to 90 s, then released; a pause lets a frame see Enter up
# so that the next Alt+Enter is a fresh press.
alt_enter_until_full_screen() {  # alt_enter_until_full_screen yes|no
  local want=$1 x=0 y=0 w=0 h=0 done=""
  wait_focus "$WIN" "Alt+Enter, full screen wanted: $want"
  xdotool keydown alt
  xdotool keydown Return
  for _ in $(seq 360); do
    read -r x y w h < <(client_geometry)
    if [ "$w" = "$SCREEN_W" ] && [ "$h" = "$SCREEN_H" ]; then
      [ "$want" = yes ] && { done=1; break; }
    else
      [ "$want" = no ] && { done=1; break; }
    fi
    sleep 0.25
  done
  # Released as soon as the switch is seen, while the window may still be
  # settling after its remap: the release must reach the program all the
  # same, or the next Alt+Enter would be no press.
  xdotool keyup Return
  xdotool keyup alt
  [ -n "$done" ] || fail "Alt+Enter did not switch (full screen wanted: $want; client area ${w}x${h}); $(app_state)"
}
read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

alt_enter_until_full_screen yes; alive "Alt+Enter to full screen"
alt_enter_until_full_screen no;  alive "Alt+Enter back to the window"
hold 3 Escape

# In this shell (not in $(...)), so that the program's status is collected.
wait_exit 300 >"$E2E_TMP/status"
status=$(cat "$E2E_TMP/status")
echo "session took $((SECONDS - started)) s"
[ "$status" != timeout ] || fail "the program did not end after Escape"
grep -E "definitely lost|ERROR SUMMARY" "$log" || true
if [ "$status" != 0 ]; then
  cat "$log" >&2
  [ "$status" = 99 ] && fail "memcheck found errors or definite leaks (report above)"
  fail "exit status $status after Escape"
fi
echo "PASS: no definite leak and no memory error in the session"
