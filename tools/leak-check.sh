#!/usr/bin/env bash
# The real program under valgrind's memcheck for one scripted session
# (tests/e2e/leak_check.sh, which says what it checks and its settings).
exec bash "$(dirname "$0")/../tests/e2e/leak_check.sh" "$@"
