#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice
# (under a virtual X server with a window manager when there is no display):
# once as users build it, and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder. Both runs must pass.
# A third suite cross-builds the Windows program and runs its tests under Wine
# (tools/build-windows.sh --test). Before them, tools/package.sh makes the four
# packages in dist/, which the first suite's package tests install and run.
#   TARNWICK_BUILD_DIR      build folder (default: build)
#   TARNWICK_SAN_BUILD_DIR  sanitizer build folder (default: build-san)
#   TARNWICK_CMAKE_ARGS     extra arguments for cmake's configure step
#   TARNWICK_SKIP_SANITIZE  set to 1 to run only the first build's suite
#   TARNWICK_WINDOWS_BUILD_DIR  Windows build folder (default: build-windows)
#   TARNWICK_SKIP_WINDOWS   set to 1 to leave out the Windows suite
#   TARNWICK_SKIP_PACKAGES  set to 1 to make no packages and leave out their tests
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/setup-deps.sh
build="${TARNWICK_BUILD_DIR:-build}"
san_build="${TARNWICK_SAN_BUILD_DIR:-build-san}"
extra="${TARNWICK_CMAKE_ARGS:-}"
if [ -n "${CI:-}" ]; then extra="$extra -DTARNWICK_WERROR=ON"; fi
jobs=$(nproc)

# suite NAME FOLDER CMAKE-ARGS...: configures, builds and runs the tests;
# the result is recorded, so that both suites run even when one fails. A
# failing test is not run again: every failure is a finding.
failed=()
suite() {
  local name=$1 dir=$2
  shift 2
  echo "== $name: $dir"
  # shellcheck disable=SC2086
  if cmake -S . -B "$dir" $extra "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" &&
    bash tools/with-display.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs"; then
    return 0
  fi
  failed+=("$name")
}

# Without packages no package test is registered (an earlier configure's
# folder is forgotten).
dist=""
if [ "${TARNWICK_SKIP_PACKAGES:-0}" != 1 ]; then
  echo "== packages: dist/"
  if bash tools/package.sh; then
    dist="$root/dist"
  else
    failed+=("packages")
  fi
fi
suite "plain build" "$build" -DTARNWICK_DIST_DIR="$dist"

if [ "${TARNWICK_SKIP_SANITIZE:-0}" != 1 ]; then
  source tools/sanitizer/options.sh
  # The benchmarks measure the optimised build; they are not built here.
  suite "sanitizer build" "$san_build" -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF
fi

if [ "${TARNWICK_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== windows build: ${TARNWICK_WINDOWS_BUILD_DIR:-build-windows}"
  bash tools/build-windows.sh --test || failed+=("windows build")
fi

if [ "${#failed[@]}" -ne 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
