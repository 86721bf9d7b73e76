#!/usr/bin/env bash
# Our own share of a frame's instructions. Runs the frame benchmark
# (perf_frame) under valgrind's callgrind, which dumps one block of our frames
# ("ours") and one of the driver's floor ("floor") on their own, and reports:
#   - the instructions executed in the system's own code (self cost of the
#     functions whose source lies in app/ math/ scene/ image/ gl/ platform/),
#     grouped by area, as a share of all instructions of those frames, every
#     thread included (the software renderer's rasterizer threads do most);
#   - instructions per frame of ours and of the floor, and their ratio;
#   - GLU's per-frame sphere tessellation, which the floor compiles once.
# Callgrind counts instructions, not time: the figures repeat from run to
# run. Under it a frame takes seconds, so few frames are drawn.
#
#   bench/callgrind_share.sh [build folder]     (default: build)
#   CALLGRIND_FRAMES=10 frames per block (default 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
bench="$build/bench/perf_frame"
[ -x "$bench" ] || { echo "no benchmark at $bench (build it first)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
# CALLGRIND_KEEP=1 keeps the dumps (their folder is printed).
if [ -n "${CALLGRIND_KEEP:-}" ]; then echo "callgrind dumps in $out" >&2; else trap 'rm -rf "$out"' EXIT; fi
frames="${CALLGRIND_FRAMES:-10}"

echo "running $bench under callgrind ($frames frames per block; a few minutes)..." >&2
TARNWICK_PERF_FRAMES="$frames" TARNWICK_PERF_ROUNDS=1 TARNWICK_PERF_WARMUP=2 \
  bash "$root/tools/with-display.sh" \
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out.%p" "$bench" >"$out/stdout" 2>"$out/stderr" ||
  { cat "$out/stderr" >&2; exit 1; }
grep -E "window|ours / floor" "$out/stdout" || true

part_for() { grep -l "^desc: Trigger: Client Request: $1\$" "$out"/callgrind.out.* | head -n1; }
ours=$(part_for ours)
floor=$(part_for floor)
[ -n "$ours" ] && [ -n "$floor" ] || { echo "callgrind wrote no ours/floor parts" >&2; exit 1; }
# The benchmark draws one frame more than the intervals it measures.
drawn=$((frames + 1))

total() { awk '/^summary:/{print $2}' "$1"; }
# Self cost of every function, one "cost file:function" per line.
self_costs() {
  # Run from the dump's folder: callgrind_annotate shortens source paths
  # below the current folder.
  (cd "$out" && callgrind_annotate --auto=no --inclusive=no --threshold=100 "$1" 2>/dev/null) |
    awk '/^ *[0-9,]+ +\(/{c=$1; gsub(",", "", c); sub(/^ *[0-9,]+ +\( *[0-9.]+%\) +/, ""); print c "\t" $0}'
}
inclusive_of() {
  (cd "$out" && callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$2" 2>/dev/null) |
    awk -v fn="$1" '(index($0, ":" fn " ") || index($0, ":" fn "(")) && !found {c=$1; gsub(",", "", c); print c; found=1}'
}

ours_total=$(total "$ours")
floor_total=$(total "$floor")
self_costs "$ours" | awk -F'\t' -v root="$root/" -v total="$ours_total" -v drawn="$drawn" '
  function area(file) {
    if (index(file, root "app/FrameTimer")) return "timer"
    if (index(file, root "app/KeyboardState")) return "keyboard"
    if (index(file, root "scene/FollowCamera")) return "camera"
    if (index(file, root "app/") ) return "update and loop (app/)"
    if (index(file, root "scene/Actor") || index(file, root "math/")) return "ball motion (Actor, math/)"
    if (index(file, root "gl/gl_font") || index(file, root "scene/Overlay")) return "text layout (font, overlay)"
    if (index(file, root "scene/") || index(file, root "gl/")) return "scene calls (scene/, gl/)"
    if (index(file, root "platform/")) return "platform layer (platform/)"
    if (index(file, root "image/")) return "images (image/)"
    return ""
  }
  {
    split($2, parts, ":"); file = parts[1]
    a = area(file)
    if (a == "") next
    sum[a] += $1; own += $1
  }
  END {
    printf "instructions of %d frames of ours, all threads: %.0f (%.0f per frame)\n", drawn, total, total / drawn
    printf "%-32s %14s %10s %12s\n", "our own code", "instructions", "per frame", "share"
    n = split("update and loop (app/)|timer|keyboard|ball motion (Actor, math/)|camera|text layout (font, overlay)|scene calls (scene/, gl/)|platform layer (platform/)|images (image/)", order, "|")
    for (i = 1; i <= n; ++i) {
      a = order[i]
      printf "  %-30s %14.0f %10.0f %11.5f%%\n", a, sum[a], sum[a] / drawn, 100 * sum[a] / total
    }
    printf "  %-30s %14.0f %10.0f %11.5f%%\n", "all of our own code", own, own / drawn, 100 * own / total
  }'
sphere=$(inclusive_of gluSphere "$ours")
awk -v o="$ours_total" -v f="$floor_total" -v s="${sphere:-0}" -v drawn="$drawn" 'BEGIN {
  printf "GLU sphere tessellation (gluSphere, inclusive): %.0f per frame, %.4f%% of ours\n", s / drawn, 100 * s / o
  printf "instructions per frame: ours %.0f, floor %.0f, ours / floor %.4f\n", o / drawn, f / drawn, o / f
}'
