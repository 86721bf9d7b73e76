#!/usr/bin/env bash
# Hostile and unusual desktops, one fault each: every case ends in a right
# picture or a clear error with a failing status, never a hang, a crash or a
# raw library message. Each case runs on an X server of its own.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"

build="${TARNWICK_BUILD_DIR:?}"
set_mode="$build/tests/e2e_set_screen_mode"
stall_box="$build/tests/libe2e_stall_forked_child.so"
gone_frame="$build/tests/libe2e_gone_frame.so"
refused_activation="$build/tests/libe2e_refused_activation.so"
[ -x "$set_mode" ] && [ -e "$stall_box" ] && [ -e "$gone_frame" ] && [ -e "$refused_activation" ] || fail "the test helpers are not built (build the tests first)"

# case | set-up | expected end
cases=(
  "stretch|no window manager; the window resized to 600x700 from outside|the ball as wide as it is high"
  "closed_streams|standard input, output and error closed; a texture missing|the error box; after Return, status 1"
  "closed_pipe|no DISPLAY; standard error a pipe no one reads|status 1, not death by SIGPIPE"
  "sigchld_ignored|started with SIGCHLD ignored; a texture missing|one error box; after one Return, status 1"
  "box_never_shown|the box's process stops before it shows the box; a texture missing|status 1, no box"
  "damaged_font|fontconfig offers a truncated Liberation Sans first|the overlay, drawn in the next face"
  "window_destroyed|xdotool windowclose (XDestroyWindow)|status 0, nothing on standard error"
  "frame_gone|the window manager's frame goes between two requests SDL makes on it|drawing; Escape, status 0, nothing on standard error"
  "unfocused_start|openbox gives new windows no focus and refuses the program's activation request|the scene drawn once, unmoving, asleep; a click gives the focus and the frames"
  "second_screen|DISPLAY names screen 1 of a two-screen server|the window centred on screen 1"
  "two_monitors|two RandR monitors side by side; none, then the right one, primary|centred on the left one, full screen covers it; then centred on the right one"
  "resolution_change|full screen, then the screen changed from 1920x1080 to 1280x720|full screen 1280x720; back, the window centred on the new screen"
  "resolution_change_and_back|full screen, the screen changed to 1280x720 and back to 1920x1080|full screen 1920x1080; back, the centred half of the screen"
  "wrong_xauthority|a server that wants a cookie; the program given another|one line: the connection refused and why; status 1"
  "no_threads|ulimit -u 1, unprivileged|the scene drawn on the program's thread; SIGTERM ends it with 0, and one stuck in the driver with 143"
)

missing_texture_dir() {
  local dir
  dir=$(asset_dir)
  rm -f "$dir/ball_color_map.jpg"
  echo "$dir"
}

expect_status() {  # expect_status STATUS LABEL [SECONDS]
  wait_app_exit "${3:-30}"
  [ "$APP_STATUS" = "$1" ] || fail "[$2] status $APP_STATUS, expected $1; stderr: $(cat "$E2E_TMP/stderr" 2>/dev/null)"
}

quit_with_escape() {
  wait_focus "$WIN" "$1"
  xdotool key Escape
  expect_status 0 "$1"
}

# The ball's saturated colours, outside the overlay's yellow text, as the
# width and height of their bounding box, and their ratio in hundredths.
ball_shape() {
  import -window "$WIN" "$E2E_TMP/ball.png"
  convert "$E2E_TMP/ball.png" -fill gray50 -draw 'rectangle 0,0 280,110' -colorspace HSL -channel G -separate \
    +channel -threshold 45% -morphology Open Disk:2 -format '%@' info: 2>/dev/null |
    awk -F'[x+]' '$2 > 0 { printf "%d %d %d\n", $1, $2, 100 * $1 / $2 }'
}
round_ball() {
  local shape
  shape=$(ball_shape)
  echo "$shape" >"$E2E_TMP/shape"
  [ -n "$shape" ] && [ "$(cut -d' ' -f3 <<<"$shape")" -ge 92 ] && [ "$(cut -d' ' -f3 <<<"$shape")" -le 108 ]
}

case_stretch() {
  start_display --no-wm
  start_app
  wait_window
  wait_for 30 round_ball || fail "[stretch] the ball is not round at the start: $(cat "$E2E_TMP/shape")"
  xdotool windowsize "$WIN" 600 700
  wait_geometry "$(cut -d' ' -f1-2 <<<"$(client_geometry)") 600 700" "stretch: resized" 30
  # A frame of the new size reaches the bottom rows, below the old frame.
  filled() {
    import -window "$WIN" "$E2E_TMP/filled.png"
    [ "$(convert "$E2E_TMP/filled.png" -crop 600x100+0+600 +repage -format '%[fx:int(255*mean)]' info:)" -gt 20 ]
  }
  wait_for 30 filled || fail "[stretch] no frame of the new size was drawn"
  wait_for 30 round_ball || fail "[stretch] the ball after the resize is $(cat "$E2E_TMP/shape") (width height ratio%)"
  echo "the ball at 600x700: $(cat "$E2E_TMP/shape") (width, height, ratio in %)"
  quit_with_escape stretch
}

case_closed_streams() {
  start_display
  (cd "$(missing_texture_dir)" && exec "$TARNWICK_BIN" <&- >&- 2>&-) &
  APP_PID=$!
  wait_box closed_streams
  dismiss_box closed_streams
  expect_status 1 closed_streams
}

case_closed_pipe() {
  # A pipe whose reading end is closed before the program starts.
  mkfifo "$E2E_TMP/pipe"
  exec 4<>"$E2E_TMP/pipe"
  exec 5>"$E2E_TMP/pipe"
  exec 4<&-
  (cd "$(asset_dir)" && exec env -u DISPLAY "$TARNWICK_BIN" 2>&5 5>&-) &
  APP_PID=$!
  exec 5>&-
  expect_status 1 closed_pipe
}

case_sigchld_ignored() {
  start_display
  # A program started from here has SIGCHLD ignored (bit 17 of the mask).
  local ignored
  ignored=$(trap '' CHLD && exec awk '/^SigIgn:/ { print $2 }' /proc/self/status)
  [ $((0x$ignored & 0x10000)) -ne 0 ] || fail "[sigchld_ignored] the set-up does not ignore SIGCHLD ($ignored)"
  (cd "$(missing_texture_dir)" && trap '' CHLD && exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  wait_box sigchld_ignored
  dismiss_box sigchld_ignored
  # One Return is enough: no second box follows.
  expect_status 1 sigchld_ignored 60
}

start_preloaded() {  # start_preloaded LIBRARY FOLDER: the program, started from FOLDER with LIBRARY preloaded
  # A sanitizer's runtime must come first of the preloaded libraries.
  local preload asan
  asan=$(ldd "$TARNWICK_BIN" | awk '/libasan/ { print $3 }')
  preload="${asan:+$asan }$1"
  (cd "$2" && LD_PRELOAD="$preload" exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
}

case_box_never_shown() {
  start_display
  start_preloaded "$stall_box" "$(missing_texture_dir)"
  # The box's process is given ten seconds, and SDL tries twice.
  expect_status 1 box_never_shown 60
  [ -z "$(error_box || true)" ] || fail "[box_never_shown] a box is on the screen"
  grep -q '^Failed to load texture: ball_color_map.jpg$' "$E2E_TMP/stderr" ||
    fail "[box_never_shown] not the start-up failure: $(cat "$E2E_TMP/stderr")"
}

case_damaged_font() {
  local fonts="$E2E_TMP/fonts" face
  mkdir -p "$fonts"
  cp /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf /usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf "$fonts/"
  cat >"$E2E_TMP/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$fonts</dir>
  <cachedir>$E2E_TMP/fc-cache</cachedir>
  <alias><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
</fontconfig>
EOF
  # Listed while whole, then cut to a third in place: the folder is
  # unchanged, so fontconfig's cache goes on offering the face.
  face=$(FONTCONFIG_FILE="$E2E_TMP/fonts.conf" fc-match -f '%{file}' 'Arial:bold')
  [ "$face" = "$fonts/LiberationSans-Bold.ttf" ] || fail "[damaged_font] fontconfig offers $face"
  truncate -s $(($(stat -c %s "$face") / 3)) "$face"
  face=$(FONTCONFIG_FILE="$E2E_TMP/fonts.conf" fc-match -f '%{file}' 'Arial:bold')
  [ "$face" = "$fonts/LiberationSans-Bold.ttf" ] || fail "[damaged_font] the cut face is no longer offered first"
  start_display
  (cd "$(asset_dir)" && FONTCONFIG_FILE="$E2E_TMP/fonts.conf" exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  wait_window
  # The overlay's yellow text in the top-left corner.
  overlay() {
    import -window "$WIN" "$E2E_TMP/overlay.png"
    [ "$(convert "$E2E_TMP/overlay.png" -crop 300x120+0+0 +repage -fx '(r>0.8 && g>0.8 && b<0.35) ? 1 : 0' \
      -format '%[fx:int(mean*w*h)]' info:)" -gt 300 ]
  }
  wait_for 30 overlay || fail "[damaged_font] no overlay text"
  quit_with_escape damaged_font
}

case_window_destroyed() {
  start_display
  start_app
  wait_window
  wait_drawing window_destroyed
  xdotool windowclose "$WIN"
  expect_status 0 window_destroyed
  [ ! -s "$E2E_TMP/stderr" ] || fail "[window_destroyed] standard error: $(cat "$E2E_TMP/stderr")"
}

case_frame_gone() {
  start_display
  start_preloaded "$gone_frame" "$(asset_dir)"
  wait_window
  wait_drawing frame_gone
  quit_with_escape frame_gone
  [ ! -s "$E2E_TMP/stderr" ] || fail "[frame_gone] standard error: $(cat "$E2E_TMP/stderr")"
}

case_unfocused_start() {
  start_display --no-wm
  sed 's|</applications>|<application class="*"><focus>no</focus></application></applications>|' \
    /etc/xdg/openbox/rc.xml >"$E2E_TMP/rc.xml"
  openbox --sm-disable --config-file "$E2E_TMP/rc.xml" --startup "touch $E2E_TMP/wm-ready" >"$E2E_TMP/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 30 test -e "$E2E_TMP/wm-ready" || fail "[unfocused_start] openbox did not start"
  start_preloaded "$refused_activation" "$(asset_dir)"
  wait_window
  wait_geometry "480 270 960 540" "unfocused_start"
  ! has_focus "$WIN" || fail "[unfocused_start] the window got the focus at start"
  # Asleep: no processor time for half a second, then none for two more.
  wait_for 30 sh -c "a=\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat); sleep 0.5; [ \"\$(awk '{ print \$14 + \$15 }' /proc/$APP_PID/stat)\" = \"\$a\" ]" ||
    fail "[unfocused_start] the program does not come to rest without the focus"
  import -window root -crop 960x540+480+270 +repage "$E2E_TMP/unfocused.png"
  local colours before used
  colours=$(convert "$E2E_TMP/unfocused.png" -format '%k' info:)
  [ "$colours" -gt 1000 ] || fail "[unfocused_start] the window shows $colours colours, not the scene"
  before=$(all_ticks)
  sleep 2
  used=$(($(all_ticks) - before))
  [ "$used" -eq 0 ] || fail "[unfocused_start] without the focus the program used $used ticks in 2 s"
  import -window root -crop 960x540+480+270 +repage "$E2E_TMP/unfocused2.png"
  [ "$(compare -metric AE "$E2E_TMP/unfocused.png" "$E2E_TMP/unfocused2.png" null: 2>&1)" = 0 ] ||
    fail "[unfocused_start] the picture changed while the window had no focus"
  xdotool mousemove 960 540 click 1
  wait_focus "$WIN" "unfocused_start: clicked"
  wait_drawing "unfocused_start: clicked"
  quit_with_escape unfocused_start
}

case_second_screen() {
  Xvfb -displayfd 3 -screen 0 1280x720x24 -screen 1 1024x768x24 -nolisten tcp -noreset 3>"$E2E_TMP/display" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 30 test -s "$E2E_TMP/display" || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$E2E_TMP/display").1"
  start_app
  wait_window
  wait_geometry "256 192 512 384" "second_screen"
  quit_with_escape second_screen
}

case_two_monitors() {
  start_display 3840x1080
  xrandr --setmonitor left 1920/508x1080/286+0+0 none
  xrandr --setmonitor right 1920/508x1080/286+1920+0 none
  start_app
  wait_window
  wait_geometry "480 270 960 540" "two_monitors: on the left one"
  wait_focus "$WIN" two_monitors
  xdotool key alt+Return
  wait_geometry "0 0 1920 1080" "two_monitors: full screen on the left one"
  quit_with_escape two_monitors
  xrandr --delmonitor right
  xrandr --setmonitor '*right' 1920/508x1080/286+1920+0 none
  start_app
  wait_window
  wait_geometry "2400 270 960 540" "two_monitors: on the primary right one"
  quit_with_escape two_monitors
}

case_resolution_change() {
  start_display 1920x1080
  start_app
  wait_window
  wait_focus "$WIN" resolution_change
  xdotool key alt+Return
  wait_geometry "0 0 1920 1080" "resolution_change: full screen"
  "$set_mode" 1280 720 || fail "[resolution_change] the screen could not be set to 1280x720"
  wait_geometry "0 0 1280 720" "resolution_change: full screen follows the change"
  wait_focus "$WIN" resolution_change
  xdotool key alt+Return
  wait_geometry "320 180 640 360" "resolution_change: back, the window centred on the new screen"
  quit_with_escape resolution_change
}

case_resolution_change_and_back() {
  start_display 1920x1080
  start_app
  wait_window
  wait_focus "$WIN" resolution_change_and_back
  xdotool key alt+Return
  wait_geometry "0 0 1920 1080" "resolution_change_and_back: full screen"
  "$set_mode" 1280 720 || fail "[resolution_change_and_back] the screen could not be set to 1280x720"
  wait_geometry "0 0 1280 720" "resolution_change_and_back: full screen follows the change"
  "$set_mode" 1920 1080 || fail "[resolution_change_and_back] the screen could not be set back to 1920x1080"
  wait_geometry "0 0 1920 1080" "resolution_change_and_back: full screen follows the change back"
  wait_focus "$WIN" resolution_change_and_back
  xdotool key alt+Return
  wait_geometry "480 270 960 540" "resolution_change_and_back: back, the centred half of the screen"
  quit_with_escape resolution_change_and_back
}

case_wrong_xauthority() {
  local number=$((700 + RANDOM % 200))
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  xauth -f "$E2E_TMP/server.auth" add ":$number" . "$(mcookie)" 2>/dev/null
  xauth -f "$E2E_TMP/other.auth" add ":$number" . "$(mcookie)" 2>/dev/null
  Xvfb ":$number" -auth "$E2E_TMP/server.auth" -nolisten tcp -noreset >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 30 test -e "/tmp/.X11-unix/X$number" || fail "Xvfb :$number did not start"
  wait_for 30 env XAUTHORITY="$E2E_TMP/server.auth" DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 ||
    fail "Xvfb :$number does not answer"
  (cd "$(asset_dir)" && DISPLAY=":$number" XAUTHORITY="$E2E_TMP/other.auth" exec "$TARNWICK_BIN" \
    >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
  expect_status 1 wrong_xauthority
  [ "$(wc -l <"$E2E_TMP/stderr")" = 1 ] || fail "[wrong_xauthority] not one line: $(cat "$E2E_TMP/stderr")"
  grep -q "^Tarnwick: cannot open display :$number: the X server refused the connection (.\+)$" "$E2E_TMP/stderr" ||
    fail "[wrong_xauthority] standard error: $(cat "$E2E_TMP/stderr")"
}

# Root ignores the process limit, so the program runs as nobody, from a
# folder nobody can read. The leak checker cannot start its own thread there.
case_no_threads() {
  local dir="$E2E_TMP/nobody"
  mkdir -p "$dir"
  cp "$TARNWICK_BIN" "$dir/tarnwick"
  cp "$TARNWICK_SOURCE_DIR"/assets/*.jpg "$dir/"
  chmod 755 "$E2E_TMP" "$dir"
  chmod a+r "$dir"/*
  start_display
  run_limited() {  # run_limited [ENV=VALUE...]
    (cd "$dir" && exec setpriv --reuid=65534 --regid=65534 --clear-groups env "$@" \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" bash -c 'ulimit -u 1 && exec ./tarnwick' \
      >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
    APP_PID=$!
  }
  run_limited
  wait_window
  drawn() {
    import -window "$WIN" "$E2E_TMP/limited.png"
    [ "$(convert "$E2E_TMP/limited.png" -format %k info:)" -gt 200 ]
  }
  wait_for 60 drawn || fail "[no_threads] nothing drawn: $(app_state)"
  kill -TERM "$APP_PID"
  expect_status 0 no_threads
  # Told to start threads it cannot have, the renderer waits for them in
  # the first frame: the request to end still ends the program.
  run_limited LP_NUM_THREADS=4
  wait_window
  kill -TERM "$APP_PID"
  expect_status 143 "no_threads, stuck in the driver"
}

for row in "${cases[@]}"; do
  IFS='|' read -r name setup expected <<<"$row"
  # E2E_CASE=NAME runs that case alone.
  [ -z "${E2E_CASE:-}" ] || [ "$E2E_CASE" = "$name" ] || continue
  echo "case $name: $setup; expected: $expected"
  "case_$name"
  stop_display
  echo "ok: $name"
done
echo "PASS: every hostile desktop ends in a right picture or a clear error"
