#!/usr/bin/env bash
# The seam's contract (tests/contract/) on the Linux backend's Wayland side:
# real windows on a headless sway with no X server, real key events. Rows the
# desktop cannot do are reported as skipped, with their reasons.
source "$(dirname "$0")/../lib/wayland.sh"
: "${TARNWICK_CONTRACT_WAYLAND:?TARNWICK_CONTRACT_WAYLAND must name the built contract runner}"

start_sway
# A held key starts repeating soon, so the row is quick (the keyboard the
# runner makes takes the setting for every keyboard).
swaymsg "input type:keyboard repeat_delay 150" >/dev/null || fail "sway did not take the repeat delay"
swaymsg "input type:keyboard repeat_rate 40" >/dev/null || fail "sway did not take the repeat rate"
env -u DISPLAY "$TARNWICK_CONTRACT_WAYLAND" >"$E2E_TMP/contract.log" 2>&1 && status=0 || status=$?
cat "$E2E_TMP/contract.log"
[ "$status" = 0 ] || fail "the seam's contract does not hold on Wayland (status $status)"
echo "PASS: the seam's contract holds on Wayland"
