#!/usr/bin/env bash
# The Wayland program's frame time against the X11 program's, on the same
# processors: perf_frame (the real message and frame loop beside the
# driver's floor) once under a virtual X server with openbox
# (tools/with-display.sh), once on a headless sway (as an unprivileged user
# when run as root), each pinned to TARNWICK_RATIO_CPUS, in turns, ROUNDS
# times. Prints each run's medians and the ratio of the medians of ours,
# Wayland / X11.
#
#   bench/wayland_ratio.sh [build folder] [rounds]
#
#   defaults: build, 3
#   TARNWICK_RATIO_CPUS  processors (default 10-12)
#   other TARNWICK_PERF_* variables reach perf_frame (see bench/perf_frame.cpp)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
rounds=${2:-3}
cpus=${TARNWICK_RATIO_CPUS:-10-12}
[ -x "$build/bench/perf_frame" ] || { echo "no $build/bench/perf_frame (build it first)" >&2; exit 1; }

# The test library's sway (it needs the program and the source folder).
export TARNWICK_BIN="$build/tarnwick" TARNWICK_SOURCE_DIR="$root"
# shellcheck source=../tests/lib/wayland.sh
source "$root/tests/lib/wayland.sh"

median_of() {  # median_of LOG: the median frame of ours, in ms
  awk '/^median frame, ours:/ { print $4; exit }' "$1"
}
floor_ratio_of() {  # floor_ratio_of LOG: ours / floor
  awk '/^ours \/ floor:/ { print $4; exit }' "$1"
}

x11=() wayland=() x11_floor=() wayland_floor=()
echo "perf_frame on processors $cpus, $rounds rounds, load: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  log="$E2E_TMP/x11-$round.log"
  (cd "$root/assets" && env -u WAYLAND_DISPLAY DISPLAY= taskset -c "$cpus" bash "$root/tools/with-display.sh" \
    "$build/bench/perf_frame") >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  x11+=("$(median_of "$log")") x11_floor+=("$(floor_ratio_of "$log")")
  echo "== X11, round $round"; grep -E '^(median|ours /|tail,)' "$log"

  start_sway
  start_keyboard
  log="$E2E_TMP/wayland-$round.log"
  (cd "$root/assets" && env -u DISPLAY taskset -c "$cpus" "$build/bench/perf_frame") >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
  wayland+=("$(median_of "$log")") wayland_floor+=("$(floor_ratio_of "$log")")
  echo "== Wayland, round $round"; grep -E '^(median|ours /|tail,)' "$log"
  stop_sway
  rm -rf "$WL_RUNTIME"
done
printf '%s\n' "${x11[@]}" | sort -n >"$E2E_TMP/x11"
printf '%s\n' "${wayland[@]}" | sort -n >"$E2E_TMP/wayland"
mx=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' "$E2E_TMP/x11")
mw=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' "$E2E_TMP/wayland")
echo "median frame of ours: X11 $mx ms, Wayland $mw ms (each run: X11 ${x11[*]}; Wayland ${wayland[*]})"
echo "ours / floor, each run: X11 ${x11_floor[*]}; Wayland ${wayland_floor[*]}"
awk -v x="$mx" -v w="$mw" 'BEGIN { printf "ratio Wayland / X11: %.3f\n", w / x }'
