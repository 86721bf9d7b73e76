#!/usr/bin/env bash
# A minute of the soak: random input over every binding, focus changes,
# minimise and restore; no crash, status 0 after Escape, and resident memory
# after the warm-up grows by less than 1 MiB. soak.sh (tools/soak.sh) runs the
# full ten minutes.
set -euo pipefail
exec bash "$(dirname "$0")/soak.sh" 60
