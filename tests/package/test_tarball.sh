#!/usr/bin/env bash
# The .tar.gz: one folder named as the archive holding the install tree.
# Unpacked into a scratch folder, its program started from an unrelated
# empty folder finds its textures beside itself (../share/tarnwick), and
# Escape ends it with status 0.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/package.sh"

archive=$(dist_file 'tarnwick-*-linux-*.tar.gz')
top=$(basename "$archive" .tar.gz)
outside=$(tar -tzf "$archive" | grep -v "^$top/" || true)
[ -z "$outside" ] || fail "the archive holds files outside $top/: $outside"
mkdir -p "$E2E_TMP/unpacked" "$E2E_TMP/elsewhere"
tar -xzf "$archive" -C "$E2E_TMP/unpacked"
for file in bin/tarnwick share/tarnwick/floor_light_map.jpg share/applications/org.tarnwick.Tarnwick.desktop share/doc/tarnwick/LICENSE; do
  [ -f "$E2E_TMP/unpacked/$top/$file" ] || fail "the archive lacks $top/$file"
done
# Where it will be unpacked is not known: the entry starts `tarnwick` from
# the PATH (README says to edit it or to run bin/tarnwick).
exec_line=$(grep '^Exec=' "$E2E_TMP/unpacked/$top/share/applications/org.tarnwick.Tarnwick.desktop")
[ "$exec_line" = Exec=tarnwick ] || fail "the archive's desktop entry has '$exec_line'"

TARNWICK_BIN="$E2E_TMP/unpacked/$top/bin/tarnwick"
start_display 1920x1080
start_app "$E2E_TMP/elsewhere"
wait_window
wait_scene shipped "unpacked archive, started elsewhere"
escape_ends "unpacked archive"
echo "ok: the unpacked archive's program finds its textures"
