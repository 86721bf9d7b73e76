#!/usr/bin/env bash
# Builds the image loader's fuzz target with clang and runs it on the seed
# corpus for a bounded time on several cores.
#
#   fuzz/run.sh [seconds] [workers]     (defaults: 240 seconds, nproc - 1 workers)
#
# New inputs go to a scratch corpus under the build folder; the seeds in
# fuzz/corpus stay as committed. Crashes land in the build folder as crash-*.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-240}
workers=${2:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}
build=${TARNWICK_FUZZ_BUILD:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_image_loader -j"$workers" >/dev/null

work="$build/fuzz-run"
mkdir -p "$work/corpus"
cp -n "$here"/corpus/* "$work/corpus/" 2>/dev/null || true
cd "$work"
rm -f fuzz-*.log
"$build/fuzz/fuzz_image_loader" -max_total_time="$seconds" -jobs="$workers" -workers="$workers" \
  -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus >/dev/null 2>&1 || status=$?
# Each worker writes fuzz-N.log; sum what they executed, in all and per path.
total=0; tga=0; tgaLoaded=0; jpeg=0; jpegLoaded=0; jpegSkipped=0
for log in fuzz-*.log; do
  n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  total=$((total + ${n:-0}))
  read -r a b c d e < <(sed -n 's/^paths: tga runs \([0-9]*\) loaded \([0-9]*\); jpeg runs \([0-9]*\) loaded \([0-9]*\) skipped \([0-9]*\)$/\1 \2 \3 \4 \5/p' "$log" | tail -1)
  tga=$((tga + ${a:-0})); tgaLoaded=$((tgaLoaded + ${b:-0}))
  jpeg=$((jpeg + ${c:-0})); jpegLoaded=$((jpegLoaded + ${d:-0})); jpegSkipped=$((jpegSkipped + ${e:-0}))
done
echo "executions: $total (tga $tga, $tgaLoaded loaded; jpeg $jpeg, $jpegLoaded loaded, $jpegSkipped skipped as too large)"
ls crash-* leak-* timeout-* oom-* 2>/dev/null && exit 1
exit "${status:-0}"
