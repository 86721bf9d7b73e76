#!/usr/bin/env bash
# Leaving full screen on a Wayland desktop, with vertical sync off and on:
# the window goes from full screen straight back to its size and place,
# never through a windowed state of the output's size (which a compositor
# would have to place on its own: mutter puts it in the corner, and the
# window's old place is lost). The program's protocol log shows what it
# asked for: it never bounds the windowed window to the output's size.
source "$(dirname "$0")/../lib/wayland.sh"

start_sway
WAYLAND_DEBUG=client start_wl_app
wait_wl_window
wait_wl "floating_con 480 270 960 540" "at start" type rect.x rect.y rect.width rect.height
wait_overlay start 'ertical.*sab' "the statistics at start"

for vsync in off on; do
  if [ "$vsync" = on ]; then
    wl_key -k v
    wait_overlay vsync 'ertical.*: *en' "V switches vertical sync on"
  fi
  mark=$(wc -l <"$E2E_TMP/stderr")
  wl_key -P Alt_L -k Return -p Alt_L
  wait_wl "1 0 0 1920 1080" "[vsync $vsync] full screen" fullscreen_mode rect.x rect.y rect.width rect.height
  wl_key -P Alt_L -k Return -p Alt_L
  wait_wl "0 floating_con 480 270 960 540" "[vsync $vsync] back from full screen" \
    fullscreen_mode type rect.x rect.y rect.width rect.height
  # The last frames of the round trip are in the log once the window is back.
  wait_overlay "back-$vsync" 'ertical' "[vsync $vsync] the statistics back from full screen"
  tail -n +"$((mark + 1))" "$E2E_TMP/stderr" >"$E2E_TMP/round-$vsync.log"
  grep -q 'unset_fullscreen()' "$E2E_TMP/round-$vsync.log" || fail "[vsync $vsync] the window never left full screen"
  if grep -E 'set_(min|max)_size\(1920, 1080\)' "$E2E_TMP/round-$vsync.log" >"$E2E_TMP/bounds-$vsync"; then
    fail "[vsync $vsync] leaving full screen passed through a windowed state of the output's size: $(head -n 2 "$E2E_TMP/bounds-$vsync")"
  fi
done

wl_key -k Escape
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
