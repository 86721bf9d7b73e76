# Shared helpers for the package tests: each takes the packages tools/package.sh
# left in TARNWICK_DIST_DIR, and sources the end-to-end helpers for the display
# (tests/lib/e2e.sh, or tests/lib/windows.sh with --windows) and the
# scene's pixels (scene.sh).
#
#   dist_file PATTERN           the one package in the dist folder matching
#                               PATTERN (a glob), or a failure
#   check_release_binary FILE OBJDUMP
#                               no debug information (its sections, as
#                               OBJDUMP lists them) and no path of the source
#                               or build folders in FILE
: "${TARNWICK_DIST_DIR:?TARNWICK_DIST_DIR must name the folder tools/package.sh fills}"
: "${TARNWICK_SOURCE_DIR:?TARNWICK_SOURCE_DIR must name the source folder}"
# The program each test runs is the one it unpacks or installs.
export TARNWICK_BIN=unset TARNWICK_EXE=unset
if [ "${1:-}" = --windows ]; then
  source "$TARNWICK_SOURCE_DIR/tests/lib/windows.sh"
else
  source "$TARNWICK_SOURCE_DIR/tests/lib/e2e.sh"
fi
source "$TARNWICK_SOURCE_DIR/tests/package/scene.sh"

dist_file() {
  local found=("$TARNWICK_DIST_DIR"/$1)
  [ "${#found[@]}" = 1 ] && [ -f "${found[0]}" ] ||
    fail "no single $1 in $TARNWICK_DIST_DIR (run bash tools/package.sh): ${found[*]}"
  echo "${found[0]}"
}

check_release_binary() {  # check_release_binary FILE OBJDUMP
  local file=$1 objdump=$2 sections
  sections=$("$objdump" -h "$file") || fail "$objdump cannot read $file"
  grep -qE '\.debug_|\.zdebug_' <<<"$sections" && fail "$file carries debug information: $(grep -E 'debug' <<<"$sections" | head -n 3)"
  # The folders the packages were built from (this tree and its build folders).
  local paths
  paths=$(strings -a "$file" | grep -F "$TARNWICK_SOURCE_DIR" | head -n 5 || true)
  [ -z "$paths" ] || fail "$file holds build-machine paths: $paths"
}
