# The scene as the installed program shows it at start, read from a shot of
# its 960 x 540 client area: sourced by the install and package tests after
# tests/lib/e2e.sh (or tests/lib/windows.sh, whose shot() it uses).
#
#   green_ball_jpeg FILE        writes a plain green JPEG (a user's own ball)
#   escape_ends LABEL           Escape in the focused window gives status 0
#   wait_scene BALL LABEL       waits until the client area shows the floor's
#                               stone and the ball with BALL: "shipped" (its
#                               red, purple and blue gores and white cap) or
#                               "green" (every point of it green)

# Points of the first frame, camera behind and above the ball: on the ball
# (red gore, purple gore, blue gore, white cap, orange gore) and on the floor
# (three slabs, near, far and to the side).
SCENE_BALL_POINTS=(420,210 540,200 585,290 480,300 375,290)
SCENE_FLOOR_POINTS=(150,470 820,90 100,300)

green_ball_jpeg() {
  convert -size 256x256 'xc:rgb(30,200,40)' -quality 95 "$1"
}

# The client area as $E2E_TMP/scene.png: the window itself on X, the GL
# child's rectangle of the screen under Wine.
scene_shot() {
  if declare -F shot >/dev/null; then
    shot scene
  else
    import -window "$WIN" "$E2E_TMP/scene.png" 2>/dev/null
  fi
}

# "R G B" of each point, one per line.
scene_pixels() {
  local format="" p
  for p in "$@"; do
    local x=${p%,*} y=${p#*,}
    format+="%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]\n"
  done
  convert "$E2E_TMP/scene.png" -format "$format" info: 2>/dev/null
}

# Whether the shot shows the scene; SCENE_SEEN keeps what was read.
scene_matches() {  # scene_matches BALL
  local ball floor
  scene_shot || return 1
  ball=$(scene_pixels "${SCENE_BALL_POINTS[@]}") || return 1
  floor=$(scene_pixels "${SCENE_FLOOR_POINTS[@]}") || return 1
  SCENE_SEEN="ball: $(tr '\n' ';' <<<"$ball") floor: $(tr '\n' ';' <<<"$floor")"
  # Warm stone, lit: red >= green > blue, clearly apart, not black.
  awk '{ if (!($1 >= $2 && $2 > $3 && $1 > $3 + 15 && $1 > 60)) bad = 1 } END { exit bad || NR != 3 }' <<<"$floor" ||
    return 1
  case "$1" in
    shipped)
      awk 'NR == 1 && !($1 > 2 * $2 && $1 > 2 * $3) { bad = 1 }   # red
           NR == 2 && !($3 > 2 * $2 && $1 > 1.5 * $2) { bad = 1 } # purple
           NR == 3 && !($3 > 2 * $1 && $3 > 1.5 * $2) { bad = 1 } # blue
           NR == 4 && !($1 > 150 && $2 > 150 && $3 > 150) { bad = 1 } # white
           END { exit bad || NR != 5 }' <<<"$ball" ;;
    green)
      awk '{ if (!($2 > 40 && $2 > 2 * $1 && $2 > 2 * $3)) bad = 1 } END { exit bad || NR != 5 }' <<<"$ball" ;;
    *) fail "unknown ball $1" ;;
  esac
}

wait_scene() {  # wait_scene BALL LABEL
  SCENE_SEEN=""
  wait_for 60 scene_matches "$1" || fail "$2: the window does not show the floor and the $1 ball: ${SCENE_SEEN:-no shot}; $(app_state)"
}

# Escape, pressed with the window focused, ends the program with status 0.
# Under Wine the key is held over a frame (the program polls the keyboard
# once a frame); on X a key press is an event of its own.
escape_ends() {  # escape_ends LABEL
  if declare -F wait_active >/dev/null; then
    wait_active
    hold Escape 0.4
  else
    wait_focus "$WIN" "$1"
    xdotool key Escape
  fi
  wait_app_exit 30
  [ "$APP_STATUS" = 0 ] || fail "$1: Escape gave status $APP_STATUS; $(cat "$E2E_TMP/stderr" 2>/dev/null)"
}
