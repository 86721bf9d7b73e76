#!/usr/bin/env bash
# Tries the real program with each picture a user may drop in place of
# floor_color_map.jpg, valid and damaged, on a virtual X server with a window
# manager, and reports for each: the outcome (the window shown, or the
# "Error" box with "Failed to load texture: floor_color_map.jpg"), the exit
# status, the peak resident memory (VmHWM) and the time to the window or box.
#
#   bench/picture_cases.sh [build-folder]     (default: build)
#
# Valid pictures (ok_*) must show with status 0 when Escape ends the program;
# damaged ones (bad_*) must show the box and end with status 1. Exit status 1
# when any case reaches another outcome. The limits the script checks: the
# 16384 x 16384 picture under 1.6 GB peak, every damaged one under 400 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
export TARNWICK_BIN="$build/tarnwick" TARNWICK_SOURCE_DIR="$root"
source "$root/tests/lib/e2e.sh"
cases="$E2E_TMP/cases"
"$build/bench/picture_cases" "$cases"
# Other formats under a .jpg name, and what is no regular file.
for format in png bmp gif webp; do
  convert -size 64x64 gradient:red-blue "$format:$cases/bad_$format.jpg"
done
mkdir "$cases/bad_folder.jpg"
mkfifo "$cases/bad_fifo.jpg"
ln -s /dev/zero "$cases/bad_dev_zero.jpg"

error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}

# The program's VmHWM in KiB into peak; kept when the program has gone (a
# process that has ended shows none).
read_peak() {
  local now
  now=$(awk '/^VmHWM:/ { print $2 }' "/proc/$APP_PID/status" 2>/dev/null || true)
  if [ -n "$now" ]; then peak=$now; fi
}

start_display
status=0
printf '%-48s %-8s %-8s %6s %10s %8s\n' case expected outcome exit "peak MiB" seconds
for file in "$cases"/ok_* "$cases"/bad_*; do
  name=$(basename "$file")
  dir="$E2E_TMP/run"
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$root"/assets/*.jpg "$dir"/
  rm -f "$dir/floor_color_map.jpg"
  if [ -f "$file" ] && [ ! -L "$file" ]; then
    cp --sparse=always "$file" "$dir/floor_color_map.jpg"
  else
    ln -s "$file" "$dir/floor_color_map.jpg"  # the folder, the FIFO, the device
  fi
  started=$(date +%s.%N)
  (cd "$dir" && exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  outcome=none peak=0
  for _ in $(seq 2400); do
    read_peak
    if xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1; then outcome=window; break; fi
    if [ -n "$(error_box || true)" ]; then outcome=box; break; fi
    kill -0 "$APP_PID" 2>/dev/null || { outcome=ended; break; }
    sleep 0.05
  done
  seconds=$(echo "$(date +%s.%N) - $started" | bc)
  # The peak is a high-water mark: read again now that loading is over.
  read_peak
  case "$outcome" in
    window)
      # Real key events, held until the program has gone: a frame polls the
      # keys, and it needs the focus first.
      win=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n1)
      for _ in $(seq 200); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] && break
        sleep 0.05
      done
      xdotool keydown Escape
      wait_app_exit 60
      xdotool keyup Escape || true ;;
    box)
      wmctrl -i -a "$(error_box)"; sleep 0.3; xdotool key --clearmodifiers Return
      wait_app_exit 60 ;;
    *) wait_app_exit 60 ;;
  esac
  if [ "$APP_STATUS" = timeout ]; then kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=""; fi
  expected=window; [[ $name == bad_* ]] && expected=box
  verdict=ok
  [ "$outcome" = "$expected" ] || verdict=WRONG
  [ "$expected" = box ] && [ "$APP_STATUS" != 1 ] && verdict=WRONG
  [ "$expected" = window ] && [ "$APP_STATUS" != 0 ] && verdict=WRONG
  if [ "$expected" = box ] && ! grep -qx 'Failed to load texture: floor_color_map.jpg' "$E2E_TMP/stderr"; then
    verdict=WRONG
  fi
  # VmHWM is in KiB: 400 MB is 390625 KiB, 1.6 GB 1562500 KiB.
  [ "$expected" = box ] && [ "$peak" -ge 390625 ] && verdict=WRONG
  [ "$name" = ok_16384.jpg ] && [ "$peak" -ge 1562500 ] && verdict=WRONG
  mebibytes=$((peak / 1024))
  [ "$verdict" = ok ] || status=1
  printf '%-48s %-8s %-8s %6s %10s %8.2f %s\n' "$name" "$expected" "$outcome" "$APP_STATUS" "$mebibytes" "$seconds" "$verdict"
done
exit "$status"
