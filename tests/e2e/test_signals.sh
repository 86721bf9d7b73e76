#!/usr/bin/env bash
# Ctrl+C in the terminal (SIGINT to the program's process group) and SIGTERM
# (to the program alone) end the program through its normal shut-down, with
# status 0 and nothing on standard error: while it draws, while another
# window has the focus and while it is minimised, the last two with the
# program asleep in its wait for messages. While the start-up error box is up,
# either ends the box and the program with the start-up failure's status 1.
# A program started with SIGINT ignored (a script's background job) keeps it
# ignored.
source "${TARNWICK_SOURCE_DIR:?}/tests/e2e/lib.sh"

# Job control: each program started gets a process group of its own, as a
# terminal's job does, and background jobs do not start with SIGINT ignored.
set -m

# The main thread's processor time in clock ticks.
main_thread_ticks() {
  awk '{ print $14 + $15 }' "/proc/$APP_PID/task/$APP_PID/stat"
}

# Waits until the main thread takes no processor time for a whole second:
# it is blocked in the wait, not drawing.
wait_asleep() {
  local before after
  for _ in $(seq 30); do
    before=$(main_thread_ticks)
    sleep 1
    after=$(main_thread_ticks)
    [ "$before" = "$after" ] && return 0
  done
  fail "[$1] the program kept working when nobody could see it"
}

wait_focus() {  # wait_focus WINDOW LABEL
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "[$2] window $1 never got the focus"
}

# SDL gives the box a UTF-8 title, which xdotool's name search does not
# read; the window manager's client list has it.
error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}

send() {  # send INT|TERM: Ctrl+C reaches the whole group, SIGTERM one process
  case "$1" in
    INT) kill -INT -- "-$APP_PID" ;;
    TERM) kill -TERM "$APP_PID" ;;
  esac
}

start_display
start_other_window

# state | signal
cases=(
  "active|INT"
  "active|TERM"
  "inactive|INT"
  "inactive|TERM"
  "minimised|INT"
  "minimised|TERM"
)
for row in "${cases[@]}"; do
  IFS='|' read -r state signal <<<"$row"
  start_app
  wait_window
  wait_focus "$WIN" "$row"
  sleep 0.5
  case "$state" in
    inactive)
      xdotool windowactivate "$OTHER"
      wait_focus "$OTHER" "$row"
      wait_asleep "$row" ;;
    minimised)
      xdotool windowminimize "$WIN"
      wait_asleep "$row" ;;
  esac
  kill -0 "$APP_PID" 2>/dev/null || fail "[$row] the program ended before the signal"
  send "$signal"
  wait_exit 20 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
  status=$(cat "$E2E_TMP/status")
  [ "$status" = "0" ] || fail "[$row] status '$status' after SIG$signal"
  [ ! -s "$E2E_TMP/stderr" ] || fail "[$row] standard error: $(cat "$E2E_TMP/stderr")"
done

# The start-up error box: a texture is missing.
for signal in INT TERM; do
  row="error box|$signal"
  dir=$(asset_dir)
  rm -f "$dir/ball_color_map.jpg"
  start_app "$dir"
  box=""
  for _ in $(seq 600); do
    box=$(error_box)
    [ -n "$box" ] && break
    sleep 0.05
  done
  [ -n "$box" ] || fail "[$row] no error box"
  send "$signal"
  wait_exit 20 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
  status=$(cat "$E2E_TMP/status")
  [ "$status" = "1" ] || fail "[$row] status '$status' after SIG$signal"
  for _ in $(seq 100); do
    [ -z "$(error_box)" ] && break
    sleep 0.05
  done
  [ -z "$(error_box)" ] || fail "[$row] the box outlived the program"
  expected=$'Application initialization failed!\n\nFailed to load texture: ball_color_map.jpg'
  [ "$(cat "$E2E_TMP/stderr")" = "$expected" ] || fail "[$row] standard error: $(cat "$E2E_TMP/stderr")"
done

# Started with SIGINT ignored: Ctrl+C changes nothing, SIGTERM still ends it.
row="SIGINT ignored"
dir=$(asset_dir)
(trap '' INT && cd "$dir" && exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
APP_PID=$!
wait_window
wait_focus "$WIN" "$row"
send INT
sleep 2
kill -0 "$APP_PID" 2>/dev/null || fail "[$row] SIGINT ended the program"
send TERM
wait_exit 20 >"$E2E_TMP/status"
status=$(cat "$E2E_TMP/status")
[ "$status" = "0" ] || fail "[$row] status '$status' after SIGTERM"
[ ! -s "$E2E_TMP/stderr" ] || fail "[$row] standard error: $(cat "$E2E_TMP/stderr")"

echo "ok: SIGINT and SIGTERM end the program through its shut-down, also asleep and during the error box"
