#!/usr/bin/env bash
# Runs the Windows tests of a cross-built folder under Wine: on a virtual X
# server with openbox (tools/with-display.sh), in a Wine prefix of their own
# made in a temporary folder, with one wineserver kept running throughout so
# that each test's Wine process starts quickly and lets go of ctest's output.
#   bash tools/test-windows.sh [BUILD-DIR] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
shift || true

if [ -z "${TARNWICK_WINE_READY:-}" ]; then
  export TARNWICK_WINE_READY=1
  exec bash tools/with-display.sh bash "$0" "$build" "$@"
fi

prefix=$(mktemp -d)
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all WINEARCH=win64
# Neither .NET nor a browser engine is wanted: no prompt to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
