#!/usr/bin/env bash
# The main window under a window manager: titled "Tarnwick", its client area
# (not its frame) 960 x 540 at (480, 270) on a 1920 x 1080 screen, fixed in
# size, showing the scene; closing it through the window manager ends the
# program with status 0. Started in a session without a message bus, it
# tries to start none (no dbus-launch, which would leave a bus running).
source "$(dirname "$0")/../lib/e2e.sh"

start_display 1920x1080
mkdir -p "$E2E_TMP/bin"
printf '#!/bin/sh\ntouch "%s/dbus-launch-ran"\nexit 1\n' "$E2E_TMP" >"$E2E_TMP/bin/dbus-launch"
chmod +x "$E2E_TMP/bin/dbus-launch"
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
shell_path=$PATH
PATH="$E2E_TMP/bin:$PATH"
start_app
PATH=$shell_path
wait_window

[ "$(xdotool getwindowname "$WIN")" = "Tarnwick" ] || fail "window title is '$(xdotool getwindowname "$WIN")'"

geometry=""
for _ in $(seq 600); do
  geometry=$(client_geometry)
  [ "$geometry" = "480 270 960 540" ] && break
  sleep 0.05
done
[ "$geometry" = "480 270 960 540" ] || fail "client area is '$geometry', expected '480 270 960 540'"

# The window manager drew a frame round it, and the client still sits where asked.
frame=$(xprop -id "$WIN" _NET_FRAME_EXTENTS)
case "$frame" in
  *"= 0, 0, 0, 0"*|*"not found"*) fail "no window-manager frame: $frame" ;;
esac

# Fixed size: the size hints pin the minimum and maximum to the client size.
hints=$(xprop -id "$WIN" WM_NORMAL_HINTS)
grep -q "minimum size: 960 by 540" <<<"$hints" || fail "no fixed minimum size: $hints"
grep -q "maximum size: 960 by 540" <<<"$hints" || fail "no fixed maximum size: $hints"

# Frames are presented: once the scene exists the client area is far from
# one flat colour (a cleared buffer or an unpainted window would be).
colours=0
for _ in $(seq 240); do
  import -window "$WIN" "$E2E_TMP/frame.png" 2>/dev/null || true
  colours=$(convert "$E2E_TMP/frame.png" -format %k info: 2>/dev/null || echo 0)
  [ "$colours" -gt 200 ] && break
  sleep 0.25
done
[ "$colours" -gt 200 ] || fail "the window shows only $colours colours"

wmctrl -c Tarnwick
wait_exit 60 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
status=$(cat "$E2E_TMP/status")
[ "$status" = "0" ] || fail "closing through the window manager gave status '$status'"
[ ! -e "$E2E_TMP/dbus-launch-ran" ] || fail "the program tried to start a message bus with dbus-launch"
echo "ok: window geometry, frames and close, no message bus started"
