#!/usr/bin/env bash
# Ending the program from the keyboard: Escape, and Alt+F4 where no window
# manager takes that key itself. Each way ends the program with status 0.
source "$(dirname "$0")/../lib/e2e.sh"

# Real key events through the X server. A frame polls the keys, and a
# software renderer may take a good part of a second per frame, so the keys
# stay down until the program has gone (or the limit passes), then come up.
# Arguments: the keys of a chord, in press order.
chord_until_exit() {
  local key
  for key in "$@"; do xdotool keydown "$key"; done
  wait_exit 60 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
  for key in $(printf '%s\n' "$@" | tac); do xdotool keyup "$key" || true; done
}

# window manager | keys
cases=(
  "openbox|Escape"
  "none|Escape"
  "none|alt F4"
  "openbox|alt F4"
)
for row in "${cases[@]}"; do
  IFS='|' read -r wm keys <<<"$row"
  echo "case: $row"
  if [ "$wm" = none ]; then start_display --no-wm; else start_display; fi
  start_app
  wait_window
  # Active (it has the focus, and draws) before the keys go in.
  wait_focus "$WIN" "$row"
  wait_drawing "$row"
  # shellcheck disable=SC2086
  chord_until_exit $keys
  status=$(cat "$E2E_TMP/status")
  [ "$status" = "0" ] || fail "[$row] status '$status' after $keys: $(app_state)"
  stop_display
done
echo "ok: Escape and Alt+F4 end the program with status 0"
