#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo with assets/ as its
# working directory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-deps.sh
cmake -S . -B build >/dev/null
# Only the program: the tests and benchmarks are built by tools/test.sh.
cmake --build build -j "$(nproc)" --target tarnwick
cd assets
exec ../build/tarnwick
