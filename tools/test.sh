#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (under a
# virtual X server with a window manager when there is no display).
#   TARNWICK_BUILD_DIR  build folder (default: build)
#   TARNWICK_CMAKE_ARGS extra arguments for cmake's configure step
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-deps.sh
build="${TARNWICK_BUILD_DIR:-build}"
extra="${TARNWICK_CMAKE_ARGS:-}"
if [ -n "${CI:-}" ]; then extra="$extra -DTARNWICK_WERROR=ON"; fi
# shellcheck disable=SC2086
cmake -S . -B "$build" $extra >/dev/null
cmake --build "$build" -j "$(nproc)"
bash tools/with-display.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
