#!/usr/bin/env bash
# Memory that runs out at start-up ends the program as any start-up failure
# does, never by an abort: the error box with "Out of memory." once the
# window system is reached (before it, no box), the text on standard error,
# status 1. The program's own allocations fail deterministically through a
# preloaded allocator (tests/e2e/helpers/fail_allocations.cpp); one
# display serves every row.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"

fail_allocations="${TARNWICK_BUILD_DIR:?}/tests/libe2e_fail_allocations.so"
[ -e "$fail_allocations" ] || fail "no $fail_allocations (build the tests first)"
# The preloaded operators come before the sanitizer's (its link-order check
# would refuse them) and pair their own new and delete.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# setting | where it fails | box
cases=(
  "TARNWICK_FAIL_NEW_AFTER=0|the first allocation: the backend itself|no"
  "TARNWICK_FAIL_NEW_AFTER=10|after the window system is reached: the window class|yes"
  "TARNWICK_FAIL_NEW_AFTER=30|in the rendering context's set-up|yes"
  "TARNWICK_FAIL_NEW_AFTER=60|in the scene's set-up|yes"
  "TARNWICK_FAIL_NEW_ABOVE=5000|a large block: the list of pixel formats|yes"
)

error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}

start_display
dir=$(asset_dir)
for row in "${cases[@]}"; do
  IFS='|' read -r setting where box_expected <<<"$row"
  echo "case $setting ($where)"
  (cd "$dir" && exec env "$setting" LD_PRELOAD="$fail_allocations" "$TARNWICK_BIN" \
    >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  box=""
  for _ in $(seq 1200); do
    box=$(error_box || true)
    [ -n "$box" ] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$box_expected" = yes ]; then
    [ -n "$box" ] || fail "[$setting] no error box; stderr: $(cat "$E2E_TMP/stderr")"
    wmctrl -i -a "$box"
    wait_focus "$box" "$setting"
    xdotool key --clearmodifiers Return
    expected=$'Application initialization failed!\n\nOut of memory.'
  else
    [ -z "$box" ] || fail "[$setting] an error box before the window system was reached"
    expected="Tarnwick: Out of memory."
  fi
  wait_app_exit 60
  [ "$APP_STATUS" = 1 ] || fail "[$setting] status $APP_STATUS, expected 1; stderr: $(cat "$E2E_TMP/stderr")"
  [ "$(cat "$E2E_TMP/stderr")" = "$expected" ] || fail "[$setting] standard error: $(cat "$E2E_TMP/stderr")"
  wait_for 30 bash -c '[ -z "$(wmctrl -l | awk '\''$4 == "Error"'\'')" ]' || fail "[$setting] the box stayed"
  echo "ok: $setting"
done
echo "PASS: out of memory at start-up is a start-up failure"
