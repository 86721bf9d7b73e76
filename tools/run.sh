#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo with assets/ as its
# working directory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"
cd assets
exec ../build/tarnwick
