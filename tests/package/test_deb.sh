#!/usr/bin/env bash
# The Debian package: its contents are the install layout under /usr and
# nothing else, its program is a release build, and lintian reports no error
# (its warnings are printed). As root, apt-get installs it; `tarnwick`, found
# on the PATH and started from the home folder, shows the scene with the
# installed textures and Escape ends it with status 0; purging it leaves none
# of the files dpkg listed. Not as root, that row is skipped, saying so.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/package.sh"

deb=$(dist_file 'tarnwick_*_amd64.deb')
id=org.tarnwick.Tarnwick
dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$E2E_TMP/contents"
expected=(/usr/bin/tarnwick
  /usr/share/tarnwick/ball_color_map.jpg /usr/share/tarnwick/floor_color_map.jpg /usr/share/tarnwick/floor_light_map.jpg
  "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" /usr/share/man/man6/tarnwick.6.gz
  /usr/share/doc/tarnwick/README.md /usr/share/doc/tarnwick/LICENSE /usr/share/doc/tarnwick/copyright
  /usr/share/doc/tarnwick/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  grep -qx "$file" "$E2E_TMP/contents" || fail "the package lacks $file"
done
outside=$(grep -v '^/usr/' "$E2E_TMP/contents" || true)
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"
# Each field is read whole before it is looked at: grep -q ends at its first
# match, and a reader still writing the rest then dies of SIGPIPE, which
# pipefail reports as the field missing.
for field in Section Description Maintainer Depends; do
  value=$(dpkg-deb --field "$deb" "$field")
  [ -n "$value" ] || fail "no $field in the package's control file"
done
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libsdl2' <<<"$depends" || fail "the dependencies lack SDL: $depends"
# A title bar on GNOME: a libdecor plugin, the Cairo one or any other that
# provides the virtual package, in one alternative; zenity for the error box.
grep -Eq '(^|, )libdecor-0-plugin-1-cairo \| libdecor-0-plugin-1(,|$)' <<<"$depends" ||
  fail "the dependencies lack a libdecor plugin: $depends"
recommends=$(dpkg-deb --field "$deb" Recommends)
grep -Eq '(^|, )zenity(,|$)' <<<"$recommends" || fail "the package does not recommend zenity: $recommends"

dpkg-deb -x "$deb" "$E2E_TMP/unpacked"
check_release_binary "$E2E_TMP/unpacked/usr/bin/tarnwick" objdump
exec_line=$(grep '^Exec=' "$E2E_TMP/unpacked/usr/share/applications/$id.desktop")
[ "$exec_line" = Exec=tarnwick ] || fail "the package's desktop entry has '$exec_line', expected the program on the PATH"

lintian --fail-on error "$deb" >"$E2E_TMP/lintian.log" 2>&1 || { cat "$E2E_TMP/lintian.log" >&2; fail "lintian reports errors"; }
echo "lintian: $(grep -cE '^W: ' "$E2E_TMP/lintian.log" || true) warnings"
grep -E '^W: ' "$E2E_TMP/lintian.log" || true

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the package with apt-get needs root"
  exit 0
fi
# One such row at a time on a machine: another test run's install and purge
# of the same package would pull the files from under this one.
mkdir -p /run/lock
exec 9>/run/lock/tarnwick-package-test.lock
flock -w 500 9 || fail "another test run holds the package-install lock"
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'installed'; then
  echo "skipped: a tarnwick package is installed on this machine already, and is left alone"
  exit 0
fi
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=300)
purged=0
purge() { [ "$purged" = 1 ] || DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge tarnwick >/dev/null 2>&1 || true; purged=1; }
trap 'purge; e2e_cleanup' EXIT
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$E2E_TMP/apt.log" 2>&1 ||
  fail "apt-get install failed: $(tail -n 5 "$E2E_TMP/apt.log")"
dpkg -L tarnwick >"$E2E_TMP/listed"
grep -qx /usr/bin/tarnwick "$E2E_TMP/listed" || fail "dpkg -L does not list /usr/bin/tarnwick: $(head -n 5 "$E2E_TMP/listed")"
[ "$(command -v tarnwick)" = /usr/bin/tarnwick ] || fail "tarnwick on the PATH is '$(command -v tarnwick)'"

TARNWICK_BIN=tarnwick
start_display 1920x1080
start_app "$HOME"
wait_window
wait_scene shipped "installed from the package, started in $HOME"
escape_ends "installed from the package"
stop_display

purged=0
DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge tarnwick >"$E2E_TMP/apt.log" 2>&1 ||
  fail "apt-get purge failed: $(tail -n 5 "$E2E_TMP/apt.log")"
purged=1
left=()
while read -r path; do
  [ -d "$path" ] && continue  # folders shared with other packages stay
  [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
done <"$E2E_TMP/listed"
[ "${#left[@]}" = 0 ] || fail "left after the purge: ${left[*]}"
[ ! -d /usr/share/tarnwick ] && [ ! -d /usr/share/doc/tarnwick ] || fail "the package's own folders are left after the purge"
echo "ok: Debian package contents, lintian, install, run, purge"
