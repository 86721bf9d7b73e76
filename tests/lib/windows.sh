# Shared helpers for the Windows end-to-end tests: tarnwick.exe under Wine on
# a virtual X server of its own with openbox. The Linux helpers
# (tests/lib/e2e.sh) do the display, the folder of textures, the window
# search and the exit status; this file adds a Wine prefix per display and
# reads what Wine shows.
#
#   start_wine                  a fresh Wine prefix and a persistent wineserver
#                               for this test's display
#   wait_active                 waits until WIN has the focus
#   client_geometry             "X Y W H" of WIN's client area
#   hold KEY... SECONDS         holds the keys (in order) for SECONDS
#   overlay_text SHOT           the overlay's text in the client shot, read by OCR
#   shot NAME                   the client area as $E2E_TMP/NAME.png
#   expect_geometry "X Y W H" L waits for WIN's client area to be that
#   start_display_with_modes    a 1920x1080 display that also offers
#                               1280x720, and the Windows helper that sets
#                               the mode ($SET_DISPLAY_MODE)
#   start_wine_framed_desktop   a 1920x1080 display (1280x720 offered too),
#                               openbox binding nothing, and a Wine prefix
#                               whose windows Wine frames itself

: "${TARNWICK_EXE:?TARNWICK_EXE must name tarnwick.exe}"
export TARNWICK_BIN="${TARNWICK_SOURCE_DIR:?}/tests/e2e-windows/run-exe.sh"
source "$TARNWICK_SOURCE_DIR/tests/lib/e2e.sh"

# Only the prefix this test made is ended (the environment may name another).
E2E_WINE_STARTED=""
windows_cleanup() {
  if [ -n "$E2E_WINE_STARTED" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  e2e_cleanup
}
trap windows_cleanup EXIT

for tool in wine wineserver xdotool wmctrl import tesseract; do
  command -v "$tool" >/dev/null || fail "$tool is needed (tools/build-windows.sh installs it)"
done

# A prefix is tied to the display its desktop first ran on, so each test's
# display gets its own. Without a persistent wineserver every Wine process
# would start and stop one of its own, holding ctest's output for seconds.
start_wine() {
  export WINEPREFIX="$E2E_TMP/wine" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  E2E_WINE_STARTED=1
  wineserver -p || fail "wineserver did not start"
  wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a Wine prefix"
}

# Without the focus Wine hands the keys to the window under the pointer only.
wait_active() {
  local active=""
  for _ in $(seq 200); do
    active=$(xdotool getwindowfocus 2>/dev/null || true)
    [ "$active" = "$WIN" ] && return 0
    xdotool windowactivate "$WIN" >/dev/null 2>&1 || true
    sleep 0.05
  done
  fail "the window never got the focus (focus: ${active:-none})"
}

# Wine draws the frame's client edge itself, inside its X window; OpenGL
# draws into a child window that is exactly the client area.
client_geometry() {
  xwininfo -id "$WIN" -children 2>/dev/null |
    awk '/^ +0x[0-9a-f]+ .*[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ {
           n = split($NF, abs, "+"); split($(NF - 1), rel, /[x+]/)
           print abs[2], abs[3], rel[1], rel[2]; exit }'
}

# Alt+Enter: held until the switch is seen (a frame may take a while on the
# software renderer), then let go so that the next one is a fresh press.
alt_enter_until() {  # alt_enter_until "X Y W H" LABEL
  local seen=""
  xdotool keydown alt; sleep 0.1
  xdotool keydown Return
  for _ in $(seq 300); do
    seen=$(client_geometry)
    [ "$seen" = "$1" ] && break
    sleep 0.05
  done
  xdotool keyup Return; sleep 0.05
  xdotool keyup alt
  [ "$seen" = "$1" ] || fail "$2: client area '$seen', expected '$1'"
}

# Holds the keys, pressed in order, for the given seconds, then lets them go
# in reverse order: longer than one of the program's frames, since it polls
# the keyboard once a frame.
hold() {
  local seconds="${*: -1}" keys=("${@:1:$#-1}") k
  for k in "${keys[@]}"; do xdotool keydown "$k"; sleep 0.05; done
  sleep "$seconds"
  for ((k = ${#keys[@]} - 1; k >= 0; k--)); do xdotool keyup "${keys[$k]}"; sleep 0.05; done
}

shot() {
  kill -0 "$APP_PID" 2>/dev/null || { cat "$E2E_TMP/stderr" >&2; fail "the program ended before shot $1"; }
  local x y w h
  read -r x y w h < <(client_geometry)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$E2E_TMP/$1.png"
}

# The overlay's yellow text as black on white, enlarged, read line by line.
overlay_text() {
  convert "$E2E_TMP/$1.png" -crop 480x180+0+0 +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 0 : 1' -colorspace gray -scale 300% \
    -bordercolor white -border 20 "$E2E_TMP/$1-text.png"
  tesseract "$E2E_TMP/$1-text.png" - --psm 6 2>/dev/null | sed '/^[[:space:]]*$/d'
}

# Waits until the overlay's text has a line matching the pattern; prints
# the last reading.
wait_text() {  # wait_text PATTERN LABEL
  local text=""
  for i in $(seq 40); do
    shot "text$i"
    text=$(overlay_text "text$i")
    grep -qE "$1" <<<"$text" && return 0
    sleep 0.25
  done
  printf '%s\n' "$text" >&2
  fail "$2: the overlay never showed /$1/"
}

expect_geometry() {  # expect_geometry "X Y W H" LABEL
  local seen=""
  for _ in $(seq 400); do
    seen=$(client_geometry)
    [ "$seen" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: client area '$seen', expected '$1'"
}

# The Linux tests' helper that adds a mode to the virtual screen, built here:
# the virtual server offers none but its first, and Wine offers the modes
# the server has when its desktop starts.
offer_display_modes() {
  SET_DISPLAY_MODE="${TARNWICK_BUILD_DIR:?}/tests/e2e_set_display_mode.exe"
  [ -e "$SET_DISPLAY_MODE" ] || fail "no $SET_DISPLAY_MODE (build the tests first)"
  local add_mode="$E2E_TMP/set_screen_mode"
  cc -o "$add_mode" "$TARNWICK_SOURCE_DIR/tests/e2e/helpers/set_screen_mode.c" -lXrandr -lX11 ||
    fail "the screen-mode helper did not build"
  "$add_mode" 1280 720 && "$add_mode" 1920 1080 || fail "the virtual screen does not take a 1280x720 mode"
}
start_display_with_modes() {
  start_display 1920x1080
  offer_display_modes
}

# Windows that the window manager does not manage, so that Wine draws the
# caption and DefWindowProc runs its own window menu and move loop as
# Windows does, as in a Wine virtual desktop (a window framed by openbox has
# openbox's; and Wine hands a managed window's keyboard move to the window
# manager by _NET_WM_MOVERESIZE at times). openbox runs with a configuration
# of its own: no key or mouse binding, so every key and click reaches Wine,
# and any window it does frame undecorated at 0,0. The screen offers
# 1280x720 too, which $SET_DISPLAY_MODE sets.
start_wine_framed_desktop() {
  cat >"$E2E_TMP/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <applications>
    <application class="*"><decor>no</decor><position force="yes"><x>0</x><y>0</y></position></application>
  </applications>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
EOF
  start_display --no-wm 1920x1080
  openbox --config-file "$E2E_TMP/openbox.xml" --sm-disable --startup "touch $E2E_TMP/wm-ready" \
    >"$E2E_TMP/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 30 test -e "$E2E_TMP/wm-ready" || fail "openbox did not start: $(tail -n 5 "$E2E_TMP/openbox.log")"
  offer_display_modes

  start_wine
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
    fail "unmanaged windows could not be set"
}
