#!/usr/bin/env bash
# The seam's contract (tests/contract/) on the Linux backend: real windows on
# a virtual X server with openbox, real key events. Rows the desktop cannot
# do are reported as skipped, with their reasons.
source "$(dirname "$0")/../lib/e2e.sh"
: "${TARNWICK_CONTRACT_X11:?TARNWICK_CONTRACT_X11 must name the built contract runner}"

start_display
"$TARNWICK_CONTRACT_X11" >"$E2E_TMP/contract.log" 2>&1 && status=0 || status=$?
cat "$E2E_TMP/contract.log"
[ "$status" = 0 ] || fail "the seam's contract does not hold on X11 (status $status)"
echo "PASS: the seam's contract holds on X11"
