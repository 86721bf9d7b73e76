#!/usr/bin/env bash
# With no X server to reach, the program says so in one line on standard
# error, naming the display it could not open, and exits with a failure.
# Sent to a Wayland compositor that is not there (SDL_VIDEODRIVER=wayland)
# with an X server named, it says so in one line of its own (none of
# libwayland's) and shows the error box on the X server.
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

start_display
mkdir -m 700 "$E2E_TMP/runtime"
# label | XDG_RUNTIME_DIR ("-" for unset)
cases=(
  "no runtime folder|-"
  "no compositor's socket|$E2E_TMP/runtime"
)
for row in "${cases[@]}"; do
  IFS='|' read -r label runtime <<<"$row"
  if [ "$runtime" = "-" ]; then where=(-u XDG_RUNTIME_DIR); else where=(XDG_RUNTIME_DIR="$runtime"); fi
  (cd "$(asset_dir)" && exec env -u WAYLAND_DISPLAY "${where[@]}" SDL_VIDEODRIVER=wayland "$TARNWICK_BIN" \
    >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  wait_box "$label"
  dismiss_box "$label"
  wait_app_exit 30
  [ "$APP_STATUS" = 1 ] || fail "[$label] status $APP_STATUS, expected 1"
  lines=$(wc -l <"$E2E_TMP/stderr")
  [ "$lines" -eq 1 ] || fail "[$label] expected one line on standard error, got $lines: $(cat "$E2E_TMP/stderr")"
  grep -q '^Tarnwick: cannot start the video subsystem on display wayland-0' "$E2E_TMP/stderr" ||
    fail "[$label] standard error '$(cat "$E2E_TMP/stderr")' is not the program's line"
done
echo "ok: no display reported in one line with a failure status; a forced compositor that is not there, with the box"
