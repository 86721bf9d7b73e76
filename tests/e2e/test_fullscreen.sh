#!/usr/bin/env bash
# Alt+Enter switches to a borderless, topmost window covering the 1920 x 1080
# screen and back to the 960 x 540 client area at (480, 270), with a window
# manager that follows the desktop conventions and with none at all.
source "$(dirname "$0")/lib.sh"

# Alt+Enter as real key events, held until the client area is WANT (a
# software renderer may take a good part of a second per frame, and the keys
# are polled once a frame), then released; a pause lets a frame see Enter up,
# so that the next Alt+Enter is a fresh press.
alt_enter_until() {
  local want="$1" label="$2" seen=""
  xdotool keydown alt; sleep 0.1
  xdotool keydown Return
  for _ in $(seq 300); do
    seen=$(client_geometry)
    [ "$seen" = "$want" ] && break
    sleep 0.05
  done
  xdotool keyup Return; sleep 0.05
  xdotool keyup alt
  [ "$seen" = "$want" ] || fail "$label: client area '$seen', expected '$want'"
  sleep 2
}

# Waits up to 5 s for the client geometry; fails with what it saw.
expect_geometry() {
  local want="$1" label="$2" seen=""
  for _ in $(seq 100); do
    seen=$(client_geometry)
    [ "$seen" = "$want" ] && return 0
    sleep 0.05
  done
  fail "$label: client area '$seen', expected '$want'"
}

window_state() { xprop -id "$WIN" _NET_WM_STATE 2>/dev/null || true; }

for wm in openbox none; do
  if [ "$wm" = none ]; then start_display --no-wm; else start_display; fi
  start_app
  wait_window
  expect_geometry "480 270 960 540" "[$wm] at start"
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WIN" ] && break
    sleep 0.05
  done
  sleep 0.5

  alt_enter_until "0 0 1920 1080" "[$wm] full screen"
  if [ "$wm" = openbox ]; then
    grep -q _NET_WM_STATE_ABOVE <<<"$(window_state)" || fail "[$wm] full screen is not on top: $(window_state)"
    frame=$(xprop -id "$WIN" _NET_FRAME_EXTENTS)
    for _ in $(seq 40); do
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
    ! grep -q _NET_WM_STATE_ABOVE <<<"$(window_state)" || fail "[$wm] the window stayed on top"
    frame=$(xprop -id "$WIN" _NET_FRAME_EXTENTS)
    ! grep -q "= 0, 0, 0, 0" <<<"$frame" || fail "[$wm] the frame did not come back: $frame"
  fi

  xdotool keydown Escape
  wait_exit 15 >"$E2E_TMP/status"  # in this shell: only the parent can collect the status
  xdotool keyup Escape || true
  status=$(cat "$E2E_TMP/status")
  [ "$status" = "0" ] || fail "[$wm] status '$status' after Escape"
  stop_display
done
echo "ok: full screen and back, with and without a window manager"
