#!/usr/bin/env bash
# The X server goes away under the running program (here: its virtual X
# server is killed): the program ends with status 1 and says so in one line
# of its own, naming the display, instead of Xlib's fatal-error text.
source "$(dirname "$0")/../lib/e2e.sh"

start_display
start_app
wait_window
display="$DISPLAY"
# Whether the program meets the loss in a read or in a write is chance; a
# write raises SIGPIPE, which would end it with status 141 and no word
# (seen once in some 200 runs). It must be ignored.
sigign=$(awk '/^SigIgn:/ { print $2 }' "/proc/$APP_PID/status")
[ $(( (0x$sigign >> (13 - 1)) & 1 )) = 1 ] || fail "SIGPIPE is not ignored (SigIgn $sigign): a write to the lost connection would end the program unreported"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""

wait_app_exit 60
[ "$APP_STATUS" != timeout ] || fail "the program still runs 60 s after its display went away"
[ "$APP_STATUS" = 1 ] || fail "status $APP_STATUS after the display went away, expected 1"
lines=$(grep -c . "$E2E_TMP/stderr" || true)
[ "$lines" -eq 1 ] || fail "expected one line on standard error, got $lines: $(cat "$E2E_TMP/stderr")"
grep -qF "Tarnwick: lost the connection to the display $display" "$E2E_TMP/stderr" ||
  fail "standard error says '$(cat "$E2E_TMP/stderr")'"
echo "ok: a lost display is reported in one line, status 1"
