#!/usr/bin/env bash
# tarnwick.exe under Wine told that its window now sits on a monitor of
# another resolution (WM_DPICHANGED, as Windows sends it to a program aware
# of each monitor's resolution, from another process with the suggested
# rectangle in the program's own memory):
#   - at 144 dots per inch the window takes the suggested rectangle, a client
#     area half as large again (1440 x 810), and the text is made again half
#     as tall again, so it keeps its size on the denser screen;
#   - at 20000 dots per inch no font can be made (its atlas would be larger
#     than any texture): the window still takes the rectangle suggested
#     (back to 960 x 540), the text keeps the font it had, and the program
#     draws on; Escape ends it with status 0.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/windows.sh"

SEND_DPI_CHANGED="${TARNWICK_BUILD_DIR:?}/tests/e2e_send_dpi_changed.exe"
[ -e "$SEND_DPI_CHANGED" ] || fail "no $SEND_DPI_CHANGED (build the tests first)"

# The height in pixels of the overlay's yellow text in a client shot.
text_height() {
  convert "$E2E_TMP/$1.png" -crop 720x480+0+0 +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 0 : 1' -trim -format '%h' info:
}

# Waits until a shot's text height satisfies the test; prints it.
wait_text_height() {  # wait_text_height TEST LABEL   (TEST: an arithmetic test of h)
  local h=0
  for i in $(seq 60); do
    shot "height$i"
    h=$(text_height "height$i")
    if (( $1 )); then echo "$h"; return 0; fi
    sleep 0.1
  done
  fail "$2: the text is $h pixels tall"
}

# Sends the resolution change; the window must then have the rectangle the
# helper suggested.
send_dpi_changed() {  # send_dpi_changed LABEL DPI [WIDTH HEIGHT]
  local label=$1 out
  shift
  out=$(wine "$SEND_DPI_CHANGED" "$@") || fail "$label: the helper failed: $out"
  local suggested window
  suggested=$(sed -n 's/^suggested //p' <<<"$out" | tr -d '\r')
  window=$(sed -n 's/^window //p' <<<"$out" | tr -d '\r')
  [ -n "$suggested" ] && [ "$window" = "$suggested" ] ||
    fail "$label: the window is at '$window', the suggested rectangle was '$suggested'"
}

# Waits until WIN's client area has that size (Wine resizes its X window
# after the Win32 one).
expect_client_size() {  # expect_client_size "W H" LABEL
  local seen=""
  for _ in $(seq 200); do
    seen=$(client_geometry | awk '{ print $3, $4 }')
    [ "$seen" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: client area ${seen/ /x}, expected ${1/ /x}"
}

start_display 1920x1080
start_wine
start_app
wait_window
wait_active
expect_geometry "480 270 960 540" "at start"
wait_text '^Vertical sync: disabled$' "at start"
shot at96
at96=$(text_height at96)
[ "$at96" -gt 20 ] || fail "at 96 dots per inch the text is only $at96 pixels tall"

send_dpi_changed "at 144 dots per inch" 144
expect_client_size "1440 810" "at 144 dots per inch"
# 1.5 times as tall, give or take the rounding of each line's height.
at144=$(wait_text_height "h * 100 >= $at96 * 135 && h * 100 <= $at96 * 165" "at 144 dots per inch (96: $at96)")
echo "text height: $at96 at 96 dots per inch, $at144 at 144"
wait_text '^Vertical sync: disabled$' "at 144 dots per inch"

send_dpi_changed "at 20000 dots per inch" 20000 960 540
expect_client_size "960 540" "at 20000 dots per inch"
# Still drawing, with the font made at 144.
wait_text '^Vertical sync: disabled$' "after the font could not be made"
wait_text_height "h == $at144" "after the font could not be made (144: $at144)" >/dev/null
hold v 0.4
wait_text '^Vertical sync: enabled$' "V after the font could not be made"

wait_active
hold Escape 0.4
wait_app_exit 20
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
