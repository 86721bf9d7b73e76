#!/usr/bin/env bash
# Scaled Wayland outputs: 1920 x 1080 at scales 2, 1.25, 1.5 and 1.75.
#   - the window is half the output, 960 x 540 real pixels within one (480
#     x 270 of sway's units at 2, 640 x 360 at 1.5), drawn at that size,
#     not enlarged from a smaller picture, in opaque buffers;
#   - the text is as many times as tall in pixels as the scale says;
#   - when the scale changes under the running program it follows: the
#     window keeps its size in sway's units, the text its size in inches
#     (half as tall in pixels from 2 to 1, then 1.5 times from 1 to 1.5),
#     and the picture fills the window.
source "$(dirname "$0")/../lib/wayland.sh"

# The height of the text block (yellow rows) in the top-left corner.
text_height() {  # text_height SHOT
  convert "$E2E_TMP/$1.png" -crop 45%x40%+0+0 +repage -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' \
    -trim -format '%h' info:
}
# True when A x SCALE is B within one pixel.
within_pixel() {  # within_pixel A SCALE B
  awk -v a="$1" -v s="$2" -v b="$3" 'BEGIN { d = a * s - b; exit (d <= 1 && d >= -1) ? 0 : 1 }'
}

start_sway
declare -A heights
for scale in 2 1.25 1.5 1.75; do
  swaymsg output HEADLESS-1 scale "$scale" >/dev/null || fail "sway did not take scale $scale"
  # The protocol log tells the buffers' sizes (it goes to standard error).
  WAYLAND_DEBUG=client start_wl_app
  wait_wl_window
  rect=""
  deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    rect=$(wl_window rect.width rect.height | tr '\n' ' ')
    read -r w h <<<"$rect"
    [ -n "$h" ] && within_pixel "$w" "$scale" 960 && within_pixel "$h" "$scale" 540 && break
    sleep 0.05
  done
  within_pixel "$w" "$scale" 960 && within_pixel "$h" "$scale" 540 ||
    fail "[scale $scale] the window is $rect of sway's units, not 960 x 540 real pixels; $(wl_state)"
  wait_overlay "scale$scale" 'anti-aliasing: 4x' "the statistics at scale $scale"
  read -r sw sh <<<"$(identify -format '%w %h' "$E2E_TMP/scale$scale.png")"
  within_pixel "$sw" 1 960 && within_pixel "$sh" 1 540 || fail "[scale $scale] the shot is $sw x $sh, not 960 x 540"

  # Drawn in real pixels: the program's buffers (as its own protocol log has
  # them) are 960 x 540 within a pixel, and opaque (not ARGB8888 nor
  # ARGB2101010, which the compositor would blend with what lies behind);
  # at an integer scale, at that buffer scale.
  if [ "$scale" = 2 ]; then
    grep -q 'set_buffer_scale(2)' "$E2E_TMP/stderr" || fail "the surface never got buffer scale 2"
  fi
  # As "WIDTH HEIGHT FORMAT": wl_shm's create_buffer(id, offset, w, h,
  # stride, format), or linux-dmabuf's create_immed(id, w, h, format, flags).
  buffers=$(sed -nE 's/.*create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, ([0-9]+), ([0-9]+), [0-9]+, ([0-9]+)\).*/\1 \2 shm:\3/p;
                     s/.*create_immed\(new id wl_buffer@[0-9]+, ([0-9]+), ([0-9]+), ([0-9]+), [0-9]+\).*/\1 \2 fourcc:\3/p' \
    "$E2E_TMP/stderr" | sort -u)
  [ -n "$buffers" ] || fail "[scale $scale] no buffer in the program's protocol log"
  while read -r bw bh format; do
    within_pixel "$bw" 1 960 && within_pixel "$bh" 1 540 ||
      fail "[scale $scale] a buffer of $bw x $bh, expected 960 x 540: $(echo $buffers)"
    case "$format" in
      shm:0 | shm:808669761 | fourcc:875713089 | fourcc:808669761) fail "[scale $scale] a buffer with alpha: $(echo $buffers)" ;;
    esac
  done <<<"$buffers"
  heights[$scale]=$(text_height "scale$scale")

  wl_key -k Escape
  wait_app_exit 60
  [ "$APP_STATUS" = 0 ] || fail "[scale $scale] Escape: exit status $APP_STATUS"
done
# The text's resolution is 96 times the scale: its height in pixels goes
# with the scale (within a tenth).
for scale in 1.25 1.5 1.75; do
  awk -v t="${heights[$scale]}" -v t2="${heights[2]}" -v s="$scale" 'BEGIN { r = t / t2 * 2 / s; exit (r >= 0.9 && r <= 1.1) ? 0 : 1 }' ||
    fail "the text is ${heights[2]} pixels tall at scale 2 and ${heights[$scale]} at scale $scale"
done
tall=${heights[2]}

# The scale changes under the running program.
swaymsg output HEADLESS-1 scale 2 >/dev/null || fail "sway did not take scale 2"
start_wl_app
wait_wl_window
wait_wl "floating_con 240 135 480 270" "at scale 2" type rect.x rect.y rect.width rect.height
wait_overlay scale2 'anti-aliasing: 4x' "the statistics at scale 2"

swaymsg output HEADLESS-1 scale 1 >/dev/null || fail "sway did not take scale 1"
wait_wl "floating_con 480 270" "at scale 1" type rect.width rect.height
# The new scale settles (a frame or two may still carry the old text).
short=""
for _ in $(seq 100); do
  wl_shot scale1
  short=$(text_height scale1)
  [ $((short * 2)) -ge $((tall * 9 / 10)) ] && [ $((short * 2)) -le $((tall * 11 / 10)) ] && break
done
[ $((short * 2)) -ge $((tall * 9 / 10)) ] && [ $((short * 2)) -le $((tall * 11 / 10)) ] ||
  fail "the text is $tall pixels tall at scale 2 and $short at scale 1, not twice as tall"
# The picture fills the window: its bottom row is the floor, not the
# compositor's background or a stale buffer's edge.
bottom=$(convert "$E2E_TMP/scale1.png" -crop 480x1+0+269 +repage -format '%k' info:)
[ "$bottom" -gt 20 ] || fail "the bottom row at scale 1 has only $bottom colours"

# From 1 to 1.5: the same units, 720 x 405 pixels now, the text 1.5 times
# as tall as at 1.
swaymsg output HEADLESS-1 scale 1.5 >/dev/null || fail "sway did not take scale 1.5"
wait_wl "floating_con 480 270" "at scale 1.5" type rect.width rect.height
middle=""
for _ in $(seq 100); do
  wl_shot scale1-5
  middle=$(text_height scale1-5)
  [ $((middle * 20)) -ge $((short * 27)) ] && [ $((middle * 20)) -le $((short * 33)) ] && break
done
[ $((middle * 20)) -ge $((short * 27)) ] && [ $((middle * 20)) -le $((short * 33)) ] ||
  fail "the text is $short pixels tall at scale 1 and $middle at scale 1.5, not 1.5 times as tall"
[ "$(identify -format '%wx%h' "$E2E_TMP/scale1-5.png")" = 720x405 ] ||
  fail "the shot at scale 1.5 is $(identify -format '%wx%h' "$E2E_TMP/scale1-5.png"), not 720x405"

wl_key -k Escape
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
