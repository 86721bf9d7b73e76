#!/usr/bin/env bash
# A scaled Wayland output: 1920 x 1080 at scale 2.
#   - the window is still half the output, 960 x 540 real pixels (480 x 270
#     in sway's units), drawn at that resolution, not enlarged from a
#     smaller picture;
#   - the text is twice as tall in pixels as at scale 1;
#   - when the scale changes to 1 under the running program it follows:
#     the window keeps its size in sway's units (480 x 270 pixels now), the
#     text its size in inches (half as tall in pixels), and the picture
#     fills the window.
source "$(dirname "$0")/../lib/wayland.sh"

start_sway
swaymsg output HEADLESS-1 scale 2 >/dev/null || fail "sway did not take scale 2"
# The protocol log tells the buffers' sizes (it goes to standard error).
WAYLAND_DEBUG=client start_wl_app
wait_wl_window
wait_wl "floating_con 240 135 480 270" "at scale 2" type rect.x rect.y rect.width rect.height
wait_overlay scale2 'anti-aliasing: 4x' "the statistics at scale 2"
[ "$(identify -format '%wx%h' "$E2E_TMP/scale2.png")" = 960x540 ] || fail "the shot at scale 2 is not 960x540"

# Drawn in real pixels: the program's buffers (as its own protocol log has
# them) are 960 x 540, at buffer scale 2, and opaque (not ARGB8888 nor
# ARGB2101010, which the compositor would blend with what lies behind).
grep -q 'set_buffer_scale(2)' "$E2E_TMP/stderr" || fail "the surface never got buffer scale 2"
# As "WIDTH HEIGHT FORMAT": wl_shm's create_buffer(id, offset, w, h,
# stride, format), or linux-dmabuf's create_immed(id, w, h, format, flags).
buffers=$(sed -nE 's/.*create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, ([0-9]+), ([0-9]+), [0-9]+, ([0-9]+)\).*/\1 \2 shm:\3/p;
                   s/.*create_immed\(new id wl_buffer@[0-9]+, ([0-9]+), ([0-9]+), ([0-9]+), [0-9]+\).*/\1 \2 fourcc:\3/p' \
  "$E2E_TMP/stderr" | sort -u)
[ -n "$buffers" ] || fail "no buffer in the program's protocol log"
while read -r w h format; do
  [ "$w $h" = "960 540" ] || fail "a buffer of $w x $h at scale 2, expected 960 x 540: $(echo $buffers)"
  case "$format" in
    shm:0 | shm:808669761 | fourcc:875713089 | fourcc:808669761) fail "a buffer with alpha: $(echo $buffers)" ;;
  esac
done <<<"$buffers"

# The height of the text block (yellow rows) in the top-left corner.
text_height() {  # text_height SHOT
  convert "$E2E_TMP/$1.png" -crop 45%x40%+0+0 +repage -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' \
    -trim -format '%h' info:
}
tall=$(text_height scale2)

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

wl_key -k Escape
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "Escape: exit status $APP_STATUS"
echo "PASS"
