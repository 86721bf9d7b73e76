#!/usr/bin/env bash
# `cmake --install` into a scratch prefix lays out the program, its textures,
# desktop entry, AppStream metadata, icons, manual page and documents; the
# desktop entry and the metadata pass their validators, and the metadata and
# the README name the project's version. The installed program
# started from a folder holding only a ball picture of the user's own shows
# that picture on the ball and the installed floor textures, and Escape ends
# it with status 0.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"
source "$TARNWICK_SOURCE_DIR/tests/package/scene.sh"
: "${TARNWICK_BUILD_DIR:?TARNWICK_BUILD_DIR must name the build folder}"

prefix="$E2E_TMP/prefix"
cmake --install "$TARNWICK_BUILD_DIR" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -n 5 "$E2E_TMP/install.log")"

id=org.tarnwick.Tarnwick
expected=(bin/tarnwick
  share/tarnwick/ball_color_map.jpg share/tarnwick/floor_color_map.jpg share/tarnwick/floor_light_map.jpg
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" share/man/man6/tarnwick.6.gz
  share/doc/tarnwick/README.md share/doc/tarnwick/LICENSE share/doc/tarnwick/copyright share/doc/tarnwick/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/tarnwick" ] || fail "bin/tarnwick is not executable"
for size in 16 128 256; do
  seen=$(identify -format '%m %wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$seen" = "PNG ${size}x${size}" ] || fail "the ${size} px icon is '$seen'"
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$E2E_TMP/appstream.log" 2>&1 ||
  fail "appstreamcli refused the metadata: $(cat "$E2E_TMP/appstream.log")"
grep -qx 'StartupWMClass=GLWindowClass' "$prefix/share/applications/$id.desktop" || fail "no StartupWMClass"
# Exec names the installed program: by its full path under any prefix but
# /usr, whose bin/ is on every desktop's PATH; a DESTDIR (a package's
# staging folder) is not part of that path. A path with a space is quoted,
# its reserved characters escaped, and still passes the validator.
exec_line() { sed -n 's/^Exec=//p' "$1/share/applications/$id.desktop"; }
[ "$(exec_line "$prefix")" = "$prefix/bin/tarnwick" ] || fail "Exec under $prefix is '$(exec_line "$prefix")'"
while IFS='|' read -r destdir where want; do
  DESTDIR="$E2E_TMP/$destdir" cmake --install "$TARNWICK_BUILD_DIR" --prefix "$where" >"$E2E_TMP/install.log" 2>&1 ||
    fail "cmake --install with DESTDIR $destdir, prefix $where failed: $(tail -n 5 "$E2E_TMP/install.log")"
  seen=$(exec_line "$E2E_TMP/$destdir$where")
  [ "$seen" = "$want" ] || fail "DESTDIR $destdir, prefix $where: Exec is '$seen', expected '$want'"
  desktop-file-validate "$E2E_TMP/$destdir$where/share/applications/$id.desktop" ||
    fail "desktop-file-validate refused the entry for prefix $where"
done <<'CASES'
staged-usr|/usr|tarnwick
staged-opt|/opt/tarnwick|/opt/tarnwick/bin/tarnwick
staged-odd|/opt/my games/50$ off|"/opt/my games/50\\$ off/bin/tarnwick"
CASES
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$TARNWICK_BUILD_DIR/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build's cache"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata's release is not version $version"
# The README is written by hand: every version it names is this one.
readme="$prefix/share/doc/tarnwick/README.md"
grep -q "^Tarnwick $version " "$readme" || fail "the README's Install section does not name version $version"
others=$(grep -oE '[Tt]arnwick[ _-][0-9]+\.[0-9]+\.[0-9]+' "$readme" | grep -vE "[ _-]$version\$" | sort -u || true)
[ -z "$others" ] || fail "the README names other versions than $version: $others"

# A folder of the user's with only their own ball picture in it.
work="$E2E_TMP/work"
mkdir -p "$work"
green_ball_jpeg "$work/ball_color_map.jpg"
TARNWICK_BIN="$prefix/bin/tarnwick"
start_display 1920x1080
start_app "$work"
wait_window
wait_scene green "own ball picture, installed floor"

escape_ends "installed program"
echo "ok: install layout, validators, textures from the working folder and the installed data folder"
