#!/usr/bin/env bash
# Runs a command with a display. When none is reachable, starts a virtual X
# server (1920 x 1080) with the openbox window manager for the command's
# lifetime, then stops both. The server runs with -noreset, so that it does
# not reset (refusing connections meanwhile) whenever its last client leaves.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

workdir=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 600); do
  [ -s "$workdir/display" ] && break
  sleep 0.05
done
[ -s "$workdir/display" ] || { echo "with-display: Xvfb did not start: $(tail -n 5 "$workdir/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$workdir/display")"
# openbox is ready when it runs its start-up command; it answers wmctrl -m
# earlier, while a window mapped then may never be shown.
openbox --sm-disable --startup "touch $workdir/wm-ready" >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 600); do
  [ -e "$workdir/wm-ready" ] && break
  sleep 0.05
done
[ -e "$workdir/wm-ready" ] && wmctrl -m >/dev/null 2>&1 ||
  { echo "with-display: openbox did not start on $DISPLAY" >&2; exit 1; }

status=0
"$@" || status=$?
exit "$status"
