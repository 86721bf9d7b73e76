#!/usr/bin/env bash
# The leak check on the real program: one scripted session under valgrind's
# memcheck (leak_check.sh, tools/leak-check.sh) with no definite leak and no memory error
# outside the suppressed libraries. A sanitizer build cannot run under
# valgrind; its own leak checker covers every other test there instead.
set -euo pipefail
: "${TARNWICK_BIN:?}" "${TARNWICK_SOURCE_DIR:?}"
libraries=$(ldd "$TARNWICK_BIN" 2>/dev/null || true)
if [[ "$libraries" == *libasan* ]]; then
  # 77: the status ctest counts as a skip (SKIP_RETURN_CODE), never a pass.
  echo "skipped: $TARNWICK_BIN is a sanitizer build, which valgrind cannot run"
  exit 77
fi
exec bash "$(dirname "$0")/leak_check.sh"
