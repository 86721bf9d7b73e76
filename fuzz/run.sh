#!/usr/bin/env bash
# Builds the image loader's fuzz target with clang and runs it on the seed
# corpus for a bounded time on several cores.
#
#   fuzz/run.sh [seconds] [workers] [both|jpeg]
#       (defaults: 240 seconds, nproc - 1 workers, both)
#
# "both" starts from every seed and lets each input's first byte pick the
# reader. The decoder library is not instrumented, so on the picture path the
# search sees only our own code's coverage and spends most of its time on
# TGA inputs; "jpeg" therefore sends every input to the picture path, starts
# from the JPEG seeds, adds a dictionary of JPEG markers and keeps the seeds
# whole instead of shrinking them to the smallest input of equal coverage.
#
# New inputs go to a scratch corpus under the build folder (one per mode);
# the seeds in fuzz/corpus stay as committed. Crashes land there as crash-*.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-240}
workers=${2:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}
mode=${3:-both}
build=${TARNWICK_FUZZ_BUILD:-$root/build-fuzz}

case "$mode" in
  both) seeds=("$here"/corpus/*); extra=(); export TARNWICK_FUZZ_PATH=both ;;
  jpeg) seeds=("$here"/corpus/jpeg_*); extra=(-dict="$here/jpeg.dict" -reduce_inputs=0)
        export TARNWICK_FUZZ_PATH=jpeg ;;
  *) echo "usage: $0 [seconds] [workers] [both|jpeg]" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_image_loader -j"$workers" >/dev/null

work="$build/fuzz-run-$mode"
mkdir -p "$work/corpus"
cp -n "${seeds[@]}" "$work/corpus/" 2>/dev/null || true
cd "$work"
rm -f fuzz-*.log
"$build/fuzz/fuzz_image_loader" -max_total_time="$seconds" -jobs="$workers" -workers="$workers" \
  -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" corpus >/dev/null 2>&1 || status=$?
# Each worker writes fuzz-N.log; sum what they executed, in all and per path.
# A worker stopped by a finding prints no per-path line; its executions count
# in the total only.
total=0; tga=0; tgaLoaded=0; jpeg=0; jpegLoaded=0; large=0
for log in fuzz-*.log; do
  n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  total=$((total + ${n:-0}))
  a=; b=; c=; d=
  read -r a b c d < <(sed -n 's/^paths: tga runs \([0-9]*\) loaded \([0-9]*\); jpeg runs \([0-9]*\) loaded \([0-9]*\)$/\1 \2 \3 \4/p' "$log" | tail -1) || true
  tga=$((tga + ${a:-0})); tgaLoaded=$((tgaLoaded + ${b:-0}))
  jpeg=$((jpeg + ${c:-0})); jpegLoaded=$((jpegLoaded + ${d:-0}))
  e=$(sed -n 's/^jpeg frames above the limit, skipped: \([0-9]*\)$/\1/p' "$log" | tail -1)
  large=$((large + ${e:-0}))
done
echo "executions: $total (tga $tga, $tgaLoaded loaded; jpeg $jpeg, $jpegLoaded loaded, $large frames too large skipped)"
ls crash-* leak-* timeout-* oom-* slow-unit-* 2>/dev/null && exit 1
exit "${status:-0}"
