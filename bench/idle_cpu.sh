#!/usr/bin/env bash
# Processor time the program takes while it is not the active window: it
# should sleep in its message wait and use none. Starts the program under a
# virtual X server with openbox, gives another window (xmessage) the focus
# and reads the program's user + system time from /proc over 5 seconds; then
# the same with the program minimised. For reference it also reports the
# time taken over 2 seconds while active (frames back to back: the program's
# own thread on one processor, the software renderer's threads on the rest,
# so well over 2.00 on a machine with many processors).
#
#   bench/idle_cpu.sh [path/to/tarnwick]     (default: build/tarnwick)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
export TARNWICK_SOURCE_DIR="${TARNWICK_SOURCE_DIR:-$root}"
export TARNWICK_BIN="${1:-${TARNWICK_BIN:-$root/build/tarnwick}}"
TARNWICK_BIN=$(realpath -m "$TARNWICK_BIN")
[ -x "$TARNWICK_BIN" ] || { echo "no program at $TARNWICK_BIN (build it first)" >&2; exit 1; }
source "$root/tests/lib/e2e.sh"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$APP_PID/stat"; }
# CPU seconds used by the program over $1 seconds of wall time.
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$1"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t / hz }'
}

start_display
start_app
wait_window
for _ in $(seq 100); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WIN" ] && break
  sleep 0.05
done
sleep 1
active=$(measure 2)

xmessage -geometry +20+20 "another window" >/dev/null 2>&1 &
other_pid=$!
other=""
for _ in $(seq 100); do
  other=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n1 || true)
  [ -n "$other" ] && break
  sleep 0.05
done
[ -n "$other" ] || fail "xmessage did not show a window"
xdotool windowactivate "$other" 2>/dev/null || xdotool windowfocus "$other"
sleep 1
inactive=$(measure 5)

xdotool windowactivate "$WIN" 2>/dev/null || true
sleep 1
xdotool windowminimize "$WIN"
sleep 1
minimised=$(measure 5)

kill "$other_pid" 2>/dev/null || true
echo "active, 2 s:    $active CPU seconds"
echo "inactive, 5 s:  $inactive CPU seconds"
echo "minimised, 5 s: $minimised CPU seconds"
