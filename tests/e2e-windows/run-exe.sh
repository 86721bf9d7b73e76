#!/usr/bin/env bash
# Starts the Windows program under Wine in the current folder; the process
# keeps this one's id and gives back the program's exit status.
exec wine "${TARNWICK_EXE:?TARNWICK_EXE must name tarnwick.exe}"
