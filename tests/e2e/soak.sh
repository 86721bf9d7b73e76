#!/usr/bin/env bash
# Soak: runs the real program for a while under random input on a virtual X
# server with a window manager, then ends it with Escape.
#
#   tools/soak.sh [SECONDS]      default 600 (or this script itself)
#
# The input: every binding (W/S/A/D and the arrows, alone and two at once,
# H, V, Alt+Enter), each held for a random time with real key-down and
# key-up events; the focus given to another program's window and back;
# minimise and restore; pauses. Checks: the program stays alive until the
# final Escape, which ends it with status 0 and nothing on standard error;
# the resident memory (VmRSS) after the warm-up grows by less than 1 MiB by
# the end. The warm-up is a tour of every binding and state (driving in full
# screen three times and back, the focus away, minimised) and then random
# input until a fifth of the run, at most 30 s, has passed. At times the
# software renderer keeps a set of its full-screen buffers (16 MB at
# 1920 x 1080, or 64 MB multisampled) past the switch back to the window,
# and lets it go later; the figure after
# the warm-up is the highest of the readings taken in it, so a block kept
# then counts from the start. Both readings are taken in
# the same state (windowed, active, drawing), since the full-screen buffers
# alone are many megabytes.
#
# Environment: TARNWICK_BIN (default build/tarnwick), SOAK_SEED (the random
# seed, printed; default: from the clock), SOAK_LOG (where the RSS samples
# go; default: a scratch file, removed).
set -euo pipefail

duration="${1:-600}"
[[ "$duration" =~ ^[0-9]+$ ]] && [ "$duration" -ge 10 ] || {
  echo "usage: $0 [seconds, at least 10]" >&2
  exit 2
}

root=$(cd "$(dirname "$0")/../.." && pwd)
export TARNWICK_SOURCE_DIR="${TARNWICK_SOURCE_DIR:-$root}"
TARNWICK_BIN="${TARNWICK_BIN:-$root/build/tarnwick}"
TARNWICK_BIN=$(realpath "$TARNWICK_BIN" 2>/dev/null || echo "$TARNWICK_BIN")
export TARNWICK_BIN
[ -x "$TARNWICK_BIN" ] || {
  echo "soak: no program at $TARNWICK_BIN (build first, or set TARNWICK_BIN)" >&2
  exit 2
}
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"

seed="${SOAK_SEED:-$(($(date +%s) % 32768))}"
RANDOM=$seed
log="${SOAK_LOG:-$E2E_TMP/rss.log}"
: >"$log"

warm_up=$((duration / 5))
[ "$warm_up" -gt 30 ] && warm_up=30
LIMIT_KIB=1024
# AddressSanitizer keeps freed memory in quarantine (up to 256 MiB), so
# resident memory says nothing there; the rest of the checks still hold, and
# its leak report at exit lands on standard error.
memory_check=1
if grep -q libasan <<<"$(ldd "$TARNWICK_BIN" 2>/dev/null)"; then memory_check=0; fi

SCREEN=1920x1080
start_display "$SCREEN"

start_other_window

start_app
wait_window

alive() {
  kill -0 "$APP_PID" 2>/dev/null || {
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    fail "the program ended on its own (status $status) during: $1; standard error: $(cat "$E2E_TMP/stderr")"
  }
}

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }

focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WIN" ]; }

# Gives the program the focus (restoring it when minimised); false if it
# never comes.
bring_back() {
  for _ in $(seq 10); do
    xdotool windowactivate "$WIN" 2>/dev/null || true
    for _ in $(seq 20); do
      focused && return 0
      sleep 0.05
    done
  done
  return 1
}

# A random pause between keys, up to 0.8 s and at times none: a release and
# the next press between two of the program's polls must count too.
gap() { sleep "$(tenths 0 8)"; }

hold() {  # hold SECONDS KEY... : presses in order, releases in reverse
  local seconds=$1 key
  shift
  for key in "$@"; do xdotool keydown "$key"; done
  sleep "$seconds"
  for key in $(printf '%s\n' "$@" | tac); do xdotool keyup "$key"; done
  gap
}

# A random time from MIN to MAX tenths of a second, printed in seconds.
tenths() { local t=$(($1 + RANDOM % ($2 - $1 + 1))); printf '%d.%d' $((t / 10)) $((t % 10)); }

full_screen() { [ "$(client_geometry | awk '{ print $3 "x" $4 }')" = "$SCREEN" ]; }

# Alt+Enter, held until the switch is seen (a full-screen frame of the
# software renderer may take a good part of a second on a loaded machine),
# then a random while longer.
alt_enter() {
  local was=0 now
  full_screen && was=1
  xdotool keydown alt
  xdotool keydown Return
  for _ in $(seq 600); do
    now=0
    full_screen && now=1
    [ "$now" != "$was" ] && break
    sleep 0.05
  done
  sleep "$(tenths 0 8)"
  xdotool keyup Return
  xdotool keyup alt
  gap
  [ "$now" != "$was" ] || fail "Alt+Enter did not switch the window: $(state_report)"
}

# What the window system says of the program's window, for a failure report.
state_report() {
  echo "$(app_state); last steps:$(tail -n 6 "$E2E_TMP/steps" | tr '\n' ' ')"
}

# Windowed, active and drawing for a few seconds, then the reading (in
# SETTLED_RSS).
settle() {
  bring_back || fail "the program never got the focus back: $(state_report)"
  if full_screen; then
    alt_enter
  fi
  # The software renderer sizes its buffers anew at the first frame drawn at
  # the new size: a program that does not draw keeps the full-screen ones,
  # and the reading would say so rather than what it tells of a leak.
  wait_drawing "settling, $(client_geometry)"
  sleep 3
  alive "settling"
  # Drawing is a state seen at three looks in a row (see drawing in
  # tests/lib/e2e.sh): one look may meet the main thread in a wait of its
  # own, such as an X reply's.
  DRAWING_LAST=$(all_ticks) DRAWING_RUN=0
  wait_for 60 drawing || fail "the program stopped drawing while settling: $(state_report)"
  SETTLED_RSS=$(rss_kib)
}

MOVES=(w s a d Up Down Left Right)
counts_moves=0 counts_commands=0 counts_full=0 counts_focus=0 counts_minimise=0

step() {
  local pick=$((RANDOM % 100)) key other
  echo "$((SECONDS - start))s:$pick" >>"$E2E_TMP/steps"
  case $pick in
    [0-9]|[1-3][0-9]) # moves: 40 %
      bring_back || return 0
      key=${MOVES[RANDOM % 8]}
      if ((RANDOM % 3 == 0)); then
        other=${MOVES[RANDOM % 8]}
        hold "$(tenths 3 20)" "$key" "$other"
      else
        hold "$(tenths 1 20)" "$key"
      fi
      counts_moves=$((counts_moves + 1)) ;;
    4[0-9]|5[0-4]) # H or V: 15 %
      bring_back || return 0
      if ((RANDOM % 2)); then key=h; else key=v; fi
      hold "$(tenths 3 12)" "$key"
      counts_commands=$((counts_commands + 1)) ;;
    5[5-9]|6[0-4]) # Alt+Enter: 10 %
      bring_back || return 0
      alt_enter
      counts_full=$((counts_full + 1)) ;;
    6[5-9]|7[0-4]) # the focus to another window and back: 10 %
      xdotool windowactivate "$OTHER" 2>/dev/null || true
      sleep "$(tenths 2 30)"
      alive "focus elsewhere"
      bring_back || fail "the program never got the focus back: $(state_report)"
      counts_focus=$((counts_focus + 1)) ;;
    7[5-9]|8[0-4]) # minimise and restore: 10 %
      xdotool windowminimize "$WIN" 2>/dev/null || true
      sleep "$(tenths 2 30)"
      alive "minimised"
      bring_back || fail "the program did not come back from minimised: $(state_report)"
      counts_minimise=$((counts_minimise + 1)) ;;
    *) # a pause: 15 %
      sleep "$(tenths 1 15)" ;;
  esac
  alive "step $pick"
}

WARM_READINGS=""
tour() {
  local key
  for key in "${MOVES[@]}" h h v v; do
    bring_back || fail "the program never got the focus: $(state_report)"
    hold 0.6 "$key"
  done
  for _ in 1 2 3; do
    bring_back || fail "the program never got the focus: $(state_report)"
    alt_enter
    hold 0.8 w
    hold 0.8 a
    hold 0.8 Up Right
    settle
    WARM_READINGS="$WARM_READINGS $SETTLED_RSS"
  done
  xdotool windowactivate "$OTHER" 2>/dev/null || true
  sleep 1
  bring_back || fail "the program never got the focus back: $(state_report)"
  xdotool windowminimize "$WIN" 2>/dev/null || true
  sleep 1
  bring_back || fail "the program did not come back from minimised: $(state_report)"
  alive "the tour"
}

echo "soak: ${duration} s, warm-up ${warm_up} s, seed $seed, program $TARNWICK_BIN"
start=$SECONDS
: >"$E2E_TMP/steps"
bring_back || fail "the program never got the focus: $(state_report)"
sleep 1
first_rss=$(rss_kib)
tour
while [ $((SECONDS - start)) -lt "$warm_up" ]; do step; done
settle
WARM_READINGS="$WARM_READINGS $SETTLED_RSS"
warm_rss=$(printf '%s\n' $WARM_READINGS | sort -n | tail -n1)
echo "soak: VmRSS at start ${first_rss} KiB; warm-up readings${WARM_READINGS} KiB, highest ${warm_rss} KiB"

next_sample=$SECONDS
while [ $((SECONDS - start)) -lt "$duration" ]; do
  step
  if [ "$SECONDS" -ge "$next_sample" ]; then
    echo "$((SECONDS - start)) $(rss_kib)" >>"$log"
    next_sample=$((SECONDS + 5))
  fi
done
settle
end_rss=$SETTLED_RSS
# The software renderer at times keeps a screen-sized block for a while after
# leaving full screen and gives it back later; a leak does not go away. So a
# reading over the limit is taken again a few times, and the lowest counts.
for _ in 1 2 3 4; do
  [ $((end_rss - warm_rss)) -ge "$LIMIT_KIB" ] || break
  sleep 3
  alive "re-reading the memory"
  again=$(rss_kib)
  [ "$again" -ge "$end_rss" ] || end_rss=$again
done
growth=$((end_rss - warm_rss))

read -r low high < <(awk 'NR == 1 { lo = hi = $2 } { if ($2 < lo) lo = $2; if ($2 > hi) hi = $2 } END { print lo + 0, hi + 0 }' "$log")
echo "soak: steps: moves $counts_moves, H/V $counts_commands, Alt+Enter $counts_full," \
  "focus away $counts_focus, minimise $counts_minimise"
echo "soak: VmRSS after warm-up ${warm_rss} KiB, at the end ${end_rss} KiB, growth ${growth} KiB" \
  "(limit under ${LIMIT_KIB}); samples in any state ${low}..${high} KiB"

# The final Escape, held until the program has gone.
bring_back || fail "the program never got the focus for Escape: $(state_report)"
xdotool keydown Escape
# A limit, not a wait: a frame of the software renderer on a loaded machine
# may take a second or more, and the close takes two.
wait_exit 60 >"$E2E_TMP/status"
status=$(cat "$E2E_TMP/status")
[ "$status" = "timeout" ] && fail "Escape held for 60 s did not end the program: $(state_report)"
xdotool keyup Escape || true
[ "$status" = "0" ] || fail "status '$status' after Escape"
[ ! -s "$E2E_TMP/stderr" ] || fail "standard error: $(cat "$E2E_TMP/stderr")"
if [ "$memory_check" = 0 ]; then
  echo "ok: soak of ${duration} s, no crash, status 0 (memory not checked: AddressSanitizer build)"
  exit 0
fi
# What the software renderer may keep past the switch back to the window is
# one set of its full-screen buffers, 4 bytes of colour and 4 of depth per
# pixel: single-sampled, or at the program's 4x multisampling four times that
# (seen in /proc/PID/smaps as anonymous mappings of exactly that size while
# the window, drawn right, is half the screen; a later switch gives them
# back, and they never pile up). The warm-up's highest reading may hold one
# such set and the end another, of the other kind. So the end is compared
# with the warm-up's lowest reading too, less no set, a single-sampled set or
# a multisampled one: within the limit of one of these is the driver's, not a
# leak; anything else over the limit fails.
if [ "$growth" -ge "$LIMIT_KIB" ]; then
  read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  warm_low=$(printf '%s\n' $WARM_READINGS | sort -n | head -n1)
  for samples in 0 1 4; do
    block_kib=$((screen_w * screen_h * 8 * samples / 1024))
    rest=$((end_rss - warm_low - block_kib))
    if [ "$rest" -gt -"$LIMIT_KIB" ] && [ "$rest" -lt "$LIMIT_KIB" ]; then
      echo "note: above the lowest warm-up reading (${warm_low} KiB) the end holds one set of full-screen buffers at ${samples} sample(s) a pixel (${block_kib} KiB) the software renderer keeps; ${rest} KiB besides"
      growth=$rest
      break
    fi
  done
fi
[ "$growth" -lt "$LIMIT_KIB" ] || fail "resident memory grew by ${growth} KiB after the warm-up (warm-up readings${WARM_READINGS} KiB, end ${end_rss} KiB, samples in $log)"
echo "ok: soak of ${duration} s, no crash, status 0, growth ${growth} KiB"
