#!/usr/bin/env bash
# Ctrl+C in the terminal (SIGINT to the program's process group) and SIGTERM
# (to the program alone) end the program through its normal shut-down, with
# status 0 and nothing on standard error: while it draws, while another
# window has the focus and while it is minimised, the last two with the
# program asleep in its wait for messages. While the start-up error box is up,
# either ends the box and the program with the start-up failure's status 1.
# A program started with SIGINT ignored (a script's background job) keeps it
# ignored.
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"

# Job control: each program started gets a process group of its own, as a
# terminal's job does, and background jobs do not start with SIGINT ignored.
set -m

# Waits until the program takes no processor time for a whole second: it is
# blocked in the wait, not drawing.
asleep() {
  local before
  before=$(all_ticks)
  sleep 1
  [ "$(all_ticks)" = "$before" ]
}
wait_asleep() {
  wait_for 60 asleep || fail "[$1] the program kept working when nobody could see it: $(app_state)"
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
  wait_drawing "$row"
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
  wait_exit 60 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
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
  wait_exit 60 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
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
# SIGINT stays ignored (bit 2 of the ignored set), so Ctrl+C cannot reach it.
ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$APP_PID/status")
(( 0x$ignored & 2 )) || fail "[$row] the program no longer ignores SIGINT (ignored set $ignored)"
send INT
kill -0 "$APP_PID" 2>/dev/null || fail "[$row] SIGINT ended the program"
send TERM
wait_exit 60 >"$E2E_TMP/status"
status=$(cat "$E2E_TMP/status")
[ "$status" = "0" ] || fail "[$row] status '$status' after SIGTERM"
[ ! -s "$E2E_TMP/stderr" ] || fail "[$row] standard error: $(cat "$E2E_TMP/stderr")"

echo "ok: SIGINT and SIGTERM end the program through its shut-down, also asleep and during the error box"
