#!/usr/bin/env bash
# The program's frame against another build of it (the code as it was before
# a change, built side by side): perf_frame of each build, ours only (no
# floor blocks), the same scripted drive, alternating build by build, each run
# under its own virtual X server and pinned to the same processors. Prints
# each run's median, p99 and worst frame and processor time per frame (all
# threads) and, per size, the per-round ratios (new / old) of the median
# frame and of the processor time, and their medians.
#
#   bench/frame_versus.sh OLD_BUILD NEW_BUILD [rounds]
#
#   rounds                 alternations per size (default 5)
#   TARNWICK_VERSUS_SIZES  "window fullscreen" (default) or one of them
#   TARNWICK_VERSUS_CPUS   processors for every run (default 12-14)
#   TARNWICK_VERSUS_LOGS   folder for each run's whole output (default: new under /tmp)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD [rounds]" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
rounds=${3:-5}
sizes=${TARNWICK_VERSUS_SIZES:-window fullscreen}
cpus=${TARNWICK_VERSUS_CPUS:-12-14}
logs=${TARNWICK_VERSUS_LOGS:-$(mktemp -d /tmp/tarnwick-versus-XXXXXX)}
mkdir -p "$logs"
for build in "$old" "$new"; do
  [ -x "$build/bench/perf_frame" ] || { echo "no $build/bench/perf_frame (build it first)" >&2; exit 1; }
done

run() {  # build label size round
  local log="$logs/$2-$3-$4.log"
  env TARNWICK_PERF_FLOOR=0 TARNWICK_PERF_ROUNDS=8 TARNWICK_PERF_FRAMES=120 \
    TARNWICK_PERF_FULLSCREEN=$([ "$3" = fullscreen ] && echo 1 || echo 0) \
    taskset -c "$cpus" bash "$root/tools/with-display.sh" "$1/bench/perf_frame" >"$log" 2>&1 ||
    { echo "the $2 run ($3, round $4) failed: see $log" >&2; exit 1; }
  # ours: "<median ms> <p99 ms> <worst ms> <processor ms per frame>"
  local median tail cpu
  median=$(sed -n 's/^median frame, ours: *\([0-9.]*\) ms.*/\1/p' "$log")
  tail=$(sed -n 's/^tail, ours .*p99 *\([0-9.]*\) ms, worst *\([0-9.]*\) ms.*/\1 \2/p' "$log")
  cpu=$(sed -n 's/^processor time per frame (all threads), ours: *\([0-9.]*\) ms.*/\1/p' "$log")
  echo "$2 $3 $4 $median $tail $cpu" >>"$logs/results"
  printf '  %-4s %-10s round %d: median %7.3f ms, p99 %7.2f ms, worst %7.1f ms, processor %7.2f ms a frame\n' \
    "$2" "$3" "$4" "$median" $tail "$cpu"
}

echo "frame versus: $old (old) against $new (new), processors $cpus, load: $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"
: >"$logs/results"
for size in $sizes; do
  for round in $(seq "$rounds"); do
    # Alternate which goes first in each round.
    if [ $((round % 2)) = 1 ]; then
      run "$old" old "$size" "$round"; run "$new" new "$size" "$round"
    else
      run "$new" new "$size" "$round"; run "$old" old "$size" "$round"
    fi
  done
done
python3 - "$logs/results" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
for size in dict.fromkeys(r[1] for r in rows):
    get = lambda who, k: {int(r[2]): float(r[k]) for r in rows if r[0] == who and r[1] == size}
    old, new = get("old", 3), get("new", 3)
    ratios = [new[k] / old[k] for k in sorted(old) if k in new]
    print(f"{size}: median frame old {statistics.median(old.values()):.3f} ms, new {statistics.median(new.values()):.3f} ms;"
          f" new / old per round {' '.join(f'{x:.3f}' for x in ratios)}; median {statistics.median(ratios):.3f}")
    co, cn = get("old", 6), get("new", 6)
    cratios = [cn[k] / co[k] for k in sorted(co) if k in cn]
    print(f"  processor time a frame: old {statistics.median(co.values()):.2f} ms, new {statistics.median(cn.values()):.2f} ms;"
          f" new / old per round {' '.join(f'{x:.3f}' for x in cratios)}; median {statistics.median(cratios):.3f}")
    for name, k in (("p99", 4), ("worst", 5)):
        o, n = get("old", k), get("new", k)
        print(f"  {name}: old {statistics.median(o.values()):.2f} ms (slowest round {max(o.values()):.2f}),"
              f" new {statistics.median(n.values()):.2f} ms (slowest round {max(n.values()):.2f})")
PY
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
