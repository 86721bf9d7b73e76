#!/usr/bin/env bash
# Soak: the real program for a while under random input on a virtual X
# server with a window manager (tests/e2e/soak.sh, which says what it checks).
#   tools/soak.sh [SECONDS]      default 600
exec bash "$(dirname "$0")/../tests/e2e/soak.sh" "$@"
