#!/usr/bin/env bash
# The frame-time tail of the long drive (a circle, then a lap along the
# floor's edges, over and over), ours beside the floor, at each size and
# anisotropy level asked for. Each run is perf_frame under its own virtual X
# server (tools/with-display.sh), pinned to the processors in
# TARNWICK_TAIL_CPUS, so that other work on the machine stays off them.
# Prints each run's first lines and its tail lines; the whole output of each
# run, the slow frames with the ball's place among them, goes to
# $TARNWICK_TAIL_LOGS/tail-<size>-<level>.log.
#
#   bench/frame_tail.sh [build folder] [seconds of ours per run] [levels...]
#
#   defaults: build, 120, the program's own choice ("auto")
#   TARNWICK_TAIL_SIZES  "window fullscreen" (default) or one of them
#   TARNWICK_TAIL_CPUS   10-14 (default)
#   TARNWICK_TAIL_LOGS   a new folder under /tmp (default)
#   TARNWICK_TAIL_JOBS   runs at once (default 1; they share the processors)
#
# The 10-minute figures of docs/performance.md:
#   TARNWICK_TAIL_JOBS=2 bench/frame_tail.sh build 600
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
seconds=${2:-120}
shift $(( $# > 2 ? 2 : $# ))
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(auto)
sizes=${TARNWICK_TAIL_SIZES:-window fullscreen}
cpus=${TARNWICK_TAIL_CPUS:-10-14}
jobs=${TARNWICK_TAIL_JOBS:-1}
logs=${TARNWICK_TAIL_LOGS:-$(mktemp -d /tmp/tarnwick-tail-XXXXXX)}
mkdir -p "$logs"
[ -x "$build/bench/perf_frame" ] || { echo "no $build/bench/perf_frame (build it first)" >&2; exit 1; }

run() {  # size level
  local level=()
  [ "$2" = auto ] || level=(TARNWICK_PERF_ANISOTROPY="$2")
  env TARNWICK_PERF_DRIVE=long TARNWICK_PERF_SECONDS="$seconds" TARNWICK_PERF_FRAMES=600 \
    TARNWICK_PERF_STALLS=1 TARNWICK_PERF_FULLSCREEN=$([ "$1" = fullscreen ] && echo 1 || echo 0) "${level[@]}" \
    taskset -c "$cpus" bash "$root/tools/with-display.sh" "$build/bench/perf_frame" >"$logs/tail-$1-$2.log" 2>&1
}

echo "frame tail: ${seconds} s of ours per run, processors $cpus, load: $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"
pending=()
for size in $sizes; do
  for level in "${levels[@]}"; do
    run "$size" "$level" &
    pending+=("$size $level $!")
    if [ ${#pending[@]} -ge "$jobs" ]; then
      wait "${pending[0]##* }" || true
      pending=("${pending[@]:1}")
    fi
  done
done
wait || true
for size in $sizes; do
  for level in "${levels[@]}"; do
    echo "== $size, anisotropy $level"
    grep -E '^(perf_frame|median|ours /|tail,)' "$logs/tail-$size-$level.log" || echo "  (failed: see $logs/tail-$size-$level.log)"
  done
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
