#!/usr/bin/env bash
# The Windows .zip: tarnwick.exe, the three textures, README.txt and
# LICENSE.txt at its top level and nothing else; tarnwick.exe is a release
# build carrying the project's version. Unzipped into a scratch folder and
# started under Wine from another, empty folder, it finds its textures beside
# itself and shows the scene; Escape ends it with status 0.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/package.sh" --windows

zip=$(dist_file 'tarnwick-*-win64.zip')
version=$(basename "$zip" -win64.zip)
version=${version#tarnwick-}
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.txt ball_color_map.jpg floor_color_map.jpg floor_light_map.jpg tarnwick.exe " ] ||
  fail "the zip holds: $listed"
mkdir -p "$E2E_TMP/unzipped" "$E2E_TMP/elsewhere"
unzip -q "$zip" -d "$E2E_TMP/unzipped"
exe="$E2E_TMP/unzipped/tarnwick.exe"
check_release_binary "$exe" x86_64-w64-mingw32-objdump
# Read whole first: grep -q ending early would kill strings with SIGPIPE.
texts=$(strings -a -el "$exe")
grep -qx "$version.0" <<<"$texts" || fail "tarnwick.exe's version resource does not say $version.0"
grep -q "^Tarnwick $version" "$E2E_TMP/unzipped/README.txt" || fail "README.txt does not name version $version"
grep -q $'\r$' "$E2E_TMP/unzipped/LICENSE.txt" || fail "LICENSE.txt lacks Windows line ends"

start_display 1920x1080
start_wine
export TARNWICK_EXE="$exe"
start_app "$E2E_TMP/elsewhere"
wait_window
wait_scene shipped "unzipped, started elsewhere"
escape_ends "unzipped program"
echo "ok: the unzipped program finds its textures beside itself"
