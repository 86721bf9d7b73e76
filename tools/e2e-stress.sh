#!/usr/bin/env bash
# Runs a suite many times in a row, each run once and with no retries, and
# records every run: passed or failed, and the output and scratch files of
# each failing test. By default the suite is the real-window tests (ctest -L
# e2e); -s picks another, so that one command hunts any of the suites that
# tools/test.sh runs.
#
#   tools/e2e-stress.sh [-s SUITE] [-n RUNS] [-j JOBS] [-c CPUS] [-l] [-o DIR] [-b BUILD] [-H] [-p PATCH]
#
#   -s SUITE  e2e (default): the real-window tests of the Linux build;
#             plain: the Linux build's whole suite, with the package tests
#             when dist/ holds the packages (tools/package.sh);
#             sanitizer: the whole suite of a build with AddressSanitizer and
#             UndefinedBehaviorSanitizer, with tools/test.sh's options;
#             windows: the cross-built Windows program's whole suite under
#             Wine, each run in a Wine prefix and on a display of its own
#             (tools/test-windows.sh)
#   -n RUNS   runs in a row (default 20)
#   -j JOBS   ctest's parallel level (default: the processors allowed)
#   -c CPUS   confines every run (and the load) to these processors, in
#             taskset's list form, e.g. 0-9 or 8,9 (default: no confinement)
#   -l        loads the machine with a second run of the same tests, started
#             over and over alongside the counted runs on the same processors;
#             its runs are recorded too (load-*.log), but not counted
#   -o DIR    log folder (default: build-stress/<date>-<time>)
#   -b BUILD  runs the tests of this build folder (of the suite's kind) as it is. Without it, the
#             source tree as it is now (tracked and untracked files) is copied
#             to DIR/src and built in DIR/build first, so that edits made
#             while the runs go on do not change what is measured.
#   -H        copies the last commit (HEAD) instead of the tree as it is
#   -p PATCH  applies this patch (git apply) to that copy before building it,
#             to measure a change not yet in the tree
#
# DIR/summary.tsv gets one line per run: run, start (UTC), seconds, load
# average at the start, result, failing tests. run-NN.log holds ctest's
# output; run-NN-failed/ the scratch files of each failing test (screenshots,
# the program's standard error), which tests/lib/e2e.sh copies there. Exits
# 0 when every counted run passed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=20 jobs="" cpus="" load=0 out="" build="" patch="" head=0 suite=e2e
while getopts "s:n:j:c:lo:b:Hp:" opt; do
  case "$opt" in
    s) suite=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    l) load=1 ;;
    o) out=$OPTARG ;;
    b) build=$OPTARG ;;
    p) patch=$(realpath "$OPTARG") ;;
    H) head=1 ;;
    *) sed -n '2,40p' "$0" >&2; exit 2 ;;
  esac
done
case "$suite" in
  e2e | plain | sanitizer | windows) ;;
  *) echo "stress: no suite '$suite' (e2e, plain, sanitizer or windows)" >&2; exit 2 ;;
esac
configure=(-DTARNWICK_WERROR=ON)
case "$suite" in
  plain)
    if compgen -G "$root/dist/*.deb" >/dev/null; then
      configure+=(-DTARNWICK_DIST_DIR="$root/dist")
    else
      echo "stress: no packages in $root/dist (tools/package.sh makes them): no package tests" >&2
    fi
    ;;
  sanitizer)
    configure+=(-DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF)
    source "$root/tools/sanitizer/options.sh"
    ;;
esac
out=${out:-$root/build-stress/$(date -u +%Y%m%d-%H%M%S)-$suite}
mkdir -p "$out"
out=$(cd "$out" && pwd)

pin=()
if [ -n "$cpus" ]; then pin=(taskset -c "$cpus"); fi
if [ -z "$jobs" ]; then jobs=$("${pin[@]}" nproc); fi

if [ -z "$build" ]; then
  echo "stress: building a copy of the source tree in $out"
  mkdir -p "$out/src"
  if [ "$head" = 1 ]; then
    git -C "$root" archive HEAD | tar -x -C "$out/src"
    git -C "$root" rev-parse HEAD >"$out/source.txt"
  else
    (cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$out/src")
    (cd "$root" && { git rev-parse HEAD; git status --short; }) >"$out/source.txt"
  fi
  if [ -n "$patch" ]; then
    (cd "$out/src" && git apply -p1 "$patch")
    { echo "patched with $patch:"; cat "$patch"; } >>"$out/source.txt"
  fi
  build_jobs=$jobs
  [ "$build_jobs" -gt 8 ] && build_jobs=8
  if [ "$suite" = windows ]; then
    configure+=(-DCMAKE_TOOLCHAIN_FILE="$out/src/cmake/mingw-w64-x86_64.cmake")
  fi
  "${pin[@]}" cmake -S "$out/src" -B "$out/build" "${configure[@]}" >"$out/build.log" 2>&1
  "${pin[@]}" cmake --build "$out/build" -j "$build_jobs" >>"$out/build.log" 2>&1 ||
    { tail -n 30 "$out/build.log" >&2; echo "stress: the build failed" >&2; exit 1; }
  build=$out/build
  src=$out/src
else
  build=$(cd "$build" && pwd)
  src=$(awk -F= '/^CMAKE_HOME_DIRECTORY:/ { print $2 }' "$build/CMakeCache.txt")
fi

# one_run NAME: one run of the suite; NAME.log gets the output, NAME-failed/
# the failing tests' scratch files. Returns ctest's status.
one_run() {
  local name=$1 run
  case "$suite" in
    e2e) run=(bash "$src/tools/with-display.sh" ctest --test-dir "$build" -L e2e) ;;
    plain | sanitizer) run=(bash "$src/tools/with-display.sh" ctest --test-dir "$build") ;;
    windows) run=(bash "$src/tools/test-windows.sh" "$build") ;;
  esac
  E2E_ARTIFACTS="$out/$name-failed" "${pin[@]}" "${run[@]}" -j "$jobs" --output-on-failure >"$out/$name.log" 2>&1
}

failed_tests() {  # failed_tests LOG: the failing tests' names, space-separated
  awk '/tests FAILED:/ { on = 1; next } on && /^[[:space:]]+[0-9]+ - / { printf "%s%s", sep, $3; sep = " " }' "$1"
}

load_pid=""
if [ "$load" = 1 ]; then
  (
    i=0
    while [ ! -e "$out/stop-load" ]; do
      i=$((i + 1))
      name=$(printf 'load-%02d' "$i")
      if one_run "$name"; then r=passed; else r=FAILED; fi
      printf '%s\t%s\t%s\n' "$name" "$r" "$(failed_tests "$out/$name.log")" >>"$out/load.tsv"
    done
  ) &
  load_pid=$!
fi

echo "stress: $runs runs of the $suite suite, ctest -j $jobs${cpus:+, processors $cpus}$([ "$load" = 1 ] && echo ', with a second run loading the machine'); logs in $out"
printf 'run\tstart\tseconds\tload\tresult\tfailed\n' >"$out/summary.tsv"
passed=0
for i in $(seq "$runs"); do
  name=$(printf 'run-%02d' "$i")
  started=$(date -u +%H:%M:%S) t0=$SECONDS
  loadavg=$(cut -d' ' -f1 /proc/loadavg)
  if one_run "$name"; then result=passed; passed=$((passed + 1)); else result=FAILED; fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$started" $((SECONDS - t0)) "$loadavg" "$result" \
    "$(failed_tests "$out/$name.log")" | tee -a "$out/summary.tsv"
done

if [ -n "$load_pid" ]; then
  : >"$out/stop-load"
  echo "stress: waiting for the load's current run to end"
  wait "$load_pid" || true
fi
echo "stress: $passed of $runs runs passed on the first attempt"
[ "$passed" = "$runs" ]
