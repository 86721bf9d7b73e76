#!/usr/bin/env bash
# With no X server to reach, the program says so in one line on standard
# error, naming the display it could not open, and exits with a failure.
source "$(dirname "$0")/../lib/e2e.sh"

# A display number with no server behind it.
unused=":$(( 900 + RANDOM % 90 ))"
while [ -e "/tmp/.X11-unix/X${unused#:}" ]; do unused=":$(( ${unused#:} + 1 ))"; done

# label | DISPLAY value ("-" for unset) | text the line must contain
cases=(
  "no server|$unused|cannot open display $unused"
  "unset|-|DISPLAY is not set"
  "empty|  |DISPLAY is not set"
)
for row in "${cases[@]}"; do
  IFS='|' read -r label display text <<<"$row"
  display="${display// /}"
  status=0
  if [ "$display" = "-" ]; then
    (cd "$(asset_dir)" && env -u DISPLAY timeout 20 "$TARNWICK_BIN") >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  else
    (cd "$(asset_dir)" && DISPLAY="$display" timeout 20 "$TARNWICK_BIN") >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  fi
  [ "$status" -ne 0 ] || fail "[$label] exit status 0 without a display"
  [ "$status" -ne 124 ] || fail "[$label] the program hung without a display"
  lines=$(wc -l <"$E2E_TMP/err")
  [ "$lines" -eq 1 ] || fail "[$label] expected one line on standard error, got $lines: $(cat "$E2E_TMP/err")"
  grep -qF -- "$text" "$E2E_TMP/err" || fail "[$label] standard error '$(cat "$E2E_TMP/err")' does not say '$text'"
done
echo "ok: no display reported in one line with a failure status"
