#!/usr/bin/env bash
# tarnwick.exe under Wine as a user meets it: the window "Tarnwick" with its
# 960 x 540 client area centred on the 1920 x 1080 screen; the statistics
# (multisampling 4x, as Wine's OpenGL on the software renderer offers it,
# and anisotropic filtering 1x, the level kept on that renderer, whose
# filter freezes frames above it; vertical sync disabled); V enables vertical
# sync (Wine's WGL has swap control); after a lone Alt tap, H shows the help,
# and H hides it again;
# Alt+Enter covers the screen and comes back; Escape ends with status 0.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/windows.sh"

start_display 1920x1080
start_wine
start_app
wait_window
[ "$(xdotool getwindowname "$WIN")" = "Tarnwick" ] || fail "window title is '$(xdotool getwindowname "$WIN")'"
wait_active

expect_geometry "480 270 960 540" "at start"

wait_text '^Vertical sync: disabled$' "at start"
shot stats
stats=$(overlay_text stats)
grep -qx 'Multisample anti-aliasing: 4x' <<<"$stats" || { echo "$stats" >&2; fail "no 4x multisampling line"; }
grep -qx 'Anisotropic filtering: 1x' <<<"$stats" || { echo "$stats" >&2; fail "no 1x anisotropy line"; }
grep -qE '^FPS: [0-9]+$' <<<"$stats" || { echo "$stats" >&2; fail "no frame-rate line"; }
grep -qx 'Press H to display help' <<<"$stats" || { echo "$stats" >&2; fail "no hint of the help"; }

hold v 0.4
wait_text '^Vertical sync: enabled$' "after V"

# A lone Alt tap first: on Windows the system would take it into the window
# menu's keyboard mode, a modal loop in which no frame is drawn and H goes to
# the menu (Wine ignores it for a window its window manager frames; the
# backend's test sees the request kept from the system). The program keeps
# drawing, and H still shows the help.
xdotool key alt
hold h 0.4
wait_text 'to hide help$' "after a lone Alt tap and H"
shot help
help=$(overlay_text help)
grep -q 'full screen' <<<"$help" || { echo "$help" >&2; fail "the help lacks the full-screen line"; }
grep -q 'Multisample' <<<"$help" && fail "the help still shows the statistics"
hold h 0.4
wait_text '^Multisample anti-aliasing: 4x$' "after the second H"

alt_enter_until "0 0 1920 1080" "full screen"
# A frame after the switch: the whole screen is the scene.
shot full
colours=$(convert "$E2E_TMP/full.png" -format %k info:)
[ "$colours" -gt 200 ] || fail "full screen shows only $colours colours"
wait_active
alt_enter_until "480 270 960 540" "back to the window"
wait_active

hold Escape 0.4
wait_app_exit 20
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
