#!/usr/bin/env bash
# Alt+Enter switches to a borderless, topmost window covering the 1920 x 1080
# screen and back to the 960 x 540 client area at (480, 270), with a window
# manager that follows the desktop conventions and with none at all.
source "$(dirname "$0")/../lib/e2e.sh"

# Alt+Enter as real key events, given to the window once it has the focus
# and held until the client area is WANT (a software renderer may take a
# good part of a second per frame, and the keys are polled once a frame),
# then released. The next Alt+Enter may follow at once: a release and a new
# press between two polls still count as a press.
alt_enter_until() {
  local want="$1" label="$2" seen=""
  wait_focus "$WIN" "$label"
  xdotool keydown alt
  xdotool keydown Return
  for _ in $(seq 600); do
    seen=$(client_geometry)
    [ "$seen" = "$want" ] && break
    sleep 0.05
  done
  xdotool keyup Return
  xdotool keyup alt
  [ "$seen" = "$want" ] || fail "$label: client area '$seen', expected '$want'; $(app_state)"
}

# Waits up to 30 s for the client geometry; fails with what it saw.
expect_geometry() {
  local want="$1" label="$2" seen=""
  for _ in $(seq 600); do
    seen=$(client_geometry)
    [ "$seen" = "$want" ] && return 0
    sleep 0.05
  done
  fail "$label: client area '$seen', expected '$want'"
}

window_state() { xprop -id "$WIN" _NET_WM_STATE 2>/dev/null || true; }
on_top() { grep -q _NET_WM_STATE_ABOVE <<<"$(window_state)"; }
not_on_top() { ! on_top; }
framed() { ! grep -q "= 0, 0, 0, 0" <<<"$(xprop -id "$WIN" _NET_FRAME_EXTENTS)"; }

for wm in openbox none; do
  if [ "$wm" = none ]; then start_display --no-wm; else start_display; fi
  start_app
  wait_window
  expect_geometry "480 270 960 540" "[$wm] at start"
  wait_focus "$WIN" "[$wm] at start"
  wait_drawing "[$wm] at start"

  alt_enter_until "0 0 1920 1080" "[$wm] full screen"
  if [ "$wm" = openbox ]; then
    wait_for 30 on_top || fail "[$wm] full screen is not on top: $(window_state)"
    frame=$(xprop -id "$WIN" _NET_FRAME_EXTENTS)
    for _ in $(seq 600); do
      grep -q "= 0, 0, 0, 0" <<<"$frame" && break
      sleep 0.05
      frame=$(xprop -id "$WIN" _NET_FRAME_EXTENTS)
    done
    grep -q "= 0, 0, 0, 0" <<<"$frame" || fail "[$wm] full screen still has a frame: $frame"
  fi
  # The display mode is left alone.
  screen=$(xdpyinfo | awk '/dimensions:/{print $2}')
  [ "$screen" = "1920x1080" ] || fail "[$wm] the screen became $screen"

  alt_enter_until "480 270 960 540" "[$wm] back to the window"
  if [ "$wm" = openbox ]; then
    wait_for 30 not_on_top || fail "[$wm] the window stayed on top: $(window_state)"
    wait_for 30 framed || fail "[$wm] the frame did not come back: $(xprop -id "$WIN" _NET_FRAME_EXTENTS)"
  fi

  wait_focus "$WIN" "[$wm] before Escape"
  xdotool keydown Escape
  wait_exit 60 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
  xdotool keyup Escape || true
  status=$(cat "$E2E_TMP/status")
  [ "$status" = "0" ] || fail "[$wm] status '$status' after Escape"
  stop_display
done
echo "ok: full screen and back, with and without a window manager"
