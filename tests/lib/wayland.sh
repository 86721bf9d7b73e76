# Helpers for the end-to-end tests on a Wayland desktop: the real binary on a
# headless sway of its own (sway refuses to run as root, so it runs as an
# unprivileged user), keys from wtype's virtual keyboard, screenshots from
# grim and the window's state from swaymsg. Sourced after lib.sh's set-up.
#
#   start_sway                  starts sway headless at 1920 x 1080, with no
#                               X server and no window rules; sets
#                               WAYLAND_DISPLAY and SWAYSOCK
#   stop_sway                   ends the program, the keyboard and sway
#   start_wl_app [DIR]          (re)starts the virtual keyboard, then the
#                               program; sets APP_PID
#   wl_window FIELD...          prints the program's window's FIELDs from
#                               sway's tree (rect.x, name, app_id, focused,
#                               fullscreen_mode, type, ...), blank before it
#                               is mapped
#   wait_wl_window              waits for the program's window to be mapped
#   wait_wl "WANT" LABEL FIELD...  waits for wl_window FIELD... to print WANT
#   wl_shot NAME                the window's content as NAME.png (in real
#                               pixels)
#   wl_key ARGS...              one wtype call (a press and its release must
#                               be in one call)
#   overlay_text NAME           the overlay's text read from shot NAME
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

for tool in sway swaymsg wtype grim tesseract; do
  command -v "$tool" >/dev/null || fail "$tool is needed (tools/setup-deps.sh installs it)"
done

# Under the sanitizer build: SDL's Wayland driver leaks with every key map
# the compositor sends (each wtype call sends one); those suppressions are
# joined to the suite's own, for these tests alone.
if [[ ":${LSAN_OPTIONS:-}" == *:suppressions=* ]]; then
  lsan_options=()
  IFS=: read -r -a lsan_fields <<<"$LSAN_OPTIONS"
  for field in "${lsan_fields[@]}"; do
    if [[ "$field" == suppressions=* ]]; then
      cat "${field#suppressions=}" "$(dirname "${BASH_SOURCE[0]}")/lsan-wayland.supp" >"$E2E_TMP/lsan.supp"
      field="suppressions=$E2E_TMP/lsan.supp"
    fi
    lsan_options+=("$field")
  done
  LSAN_OPTIONS=$(IFS=:; echo "${lsan_options[*]}")
  export LSAN_OPTIONS
fi

SWAY_PID=""
KEYBOARD_PID=""
WL_RUNTIME=""

wl_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$KEYBOARD_PID" ] && kill "$KEYBOARD_PID" 2>/dev/null || true
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$WL_RUNTIME" ] && rm -rf "$WL_RUNTIME"
  e2e_cleanup
}
trap wl_cleanup EXIT

start_sway() {
  local as_user=()
  WL_RUNTIME=$(mktemp -d /tmp/tarnwick-wayland.XXXXXX)
  if [ "$(id -u)" = 0 ]; then
    local uid gid
    uid=$(id -u nobody) gid=$(id -g nobody)
    chown "$uid:$gid" "$WL_RUNTIME"
    as_user=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups)
  fi
  chmod 0700 "$WL_RUNTIME"
  # Borders off, so that sway's rectangle is the client area; no rule that
  # floats the window: its fixed size must do that.
  cat >"$WL_RUNTIME/config" <<'EOF'
xwayland disable
output HEADLESS-1 mode 1920x1080
default_border none
default_floating_border none
EOF
  chmod 0644 "$WL_RUNTIME/config"
  env -i PATH="$PATH" HOME="$WL_RUNTIME" XDG_RUNTIME_DIR="$WL_RUNTIME" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$WL_RUNTIME/config" >"$E2E_TMP/sway.log" 2>&1 &
  SWAY_PID=$!
  export XDG_RUNTIME_DIR="$WL_RUNTIME"
  export WAYLAND_DISPLAY=wayland-1
  wait_for 30 test -S "$WL_RUNTIME/wayland-1" || fail "sway did not start: $(tail -n 5 "$E2E_TMP/sway.log")"
  wait_for 30 sh -c "ls '$WL_RUNTIME'/sway-ipc.*.sock >/dev/null 2>&1" || fail "sway has no IPC socket"
  SWAYSOCK=$(ls "$WL_RUNTIME"/sway-ipc.*.sock | head -n1)
  export SWAYSOCK
  # The output comes a moment after the IPC socket.
  wait_for 30 sh -c "swaymsg -t get_outputs 2>/dev/null | grep -q '\"current_mode\": {' && swaymsg -t get_outputs | grep -q '\"width\": 1920'" ||
    fail "sway has no 1920 x 1080 output: $(swaymsg -t get_outputs 2>&1 | head -n 20) $(tail -n 5 "$E2E_TMP/sway.log")"
}

stop_sway() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$KEYBOARD_PID" ] && kill "$KEYBOARD_PID" 2>/dev/null || true
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  APP_PID="" KEYBOARD_PID="" SWAY_PID=""
}

# The seat has a keyboard (and a key map) only while a virtual keyboard
# exists: this one idles for an hour. SDL must not start without one.
start_keyboard() {
  [ -n "$KEYBOARD_PID" ] && kill "$KEYBOARD_PID" 2>/dev/null && wait "$KEYBOARD_PID" 2>/dev/null || true
  wtype -s 3600000 -k F24 >"$E2E_TMP/keyboard.log" 2>&1 &
  KEYBOARD_PID=$!
  wait_for 30 sh -c "swaymsg -t get_inputs | grep -q '\"type\": \"keyboard\"'" || fail "the virtual keyboard did not appear"
}

start_wl_app() {
  start_keyboard
  start_app "$@"
}

# FIELD... of the window whose pid is the program's, one per line; dotted
# names reach into objects (rect.width).
wl_window() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
pid, fields = int(sys.argv[1]), sys.argv[2:]
def walk(node, parent):
    if node.get("pid") == pid:
        node["type"] = node.get("type")
        for f in fields:
            value = node
            for part in f.split("."):
                value = value.get(part) if isinstance(value, dict) else None
            print(value)
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child, node)
walk(json.load(sys.stdin), None)
' "$APP_PID" "$@"
}

wait_wl_window() {
  for _ in $(seq 1200); do
    [ -n "$(wl_window name)" ] && return 0
    fail_if_ended_before_window
    sleep 0.05
  done
  cat "$E2E_TMP/stderr" >&2 2>/dev/null || true
  fail "no window of the program in sway's tree"
}

wait_wl() {  # wait_wl "WANT" LABEL FIELD...
  local want=$1 label=$2 seen=""
  shift 2
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    seen=$(wl_window "$@" | tr '\n' ' ' | sed 's/ $//')
    [ "$seen" = "$want" ] && return 0
    sleep 0.05
  done
  fail "[$label] $* is '$seen', expected '$want'; $(wl_state)"
}

wl_state() {
  local all alive=ended
  [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null && alive=running
  all=$(all_ticks); sleep 1; all=$(($(all_ticks) - all))
  echo "program $alive, ${all} ticks in 1 s; window $(wl_window type rect focused fullscreen_mode | tr '\n' ' ')"
}

# The window's content, cut from the output's screenshot at the window's
# place; the output is in real pixels, sway's rectangle in its own units.
wl_shot() {  # wl_shot NAME
  kill -0 "$APP_PID" 2>/dev/null || { cat "$E2E_TMP/stderr" >&2; fail "the program ended before shot $1"; }
  local x y w h scale
  read -r x y w h <<<"$(wl_window rect.x rect.y rect.width rect.height | tr '\n' ' ')"
  scale=$(swaymsg -t get_outputs | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["scale"])')
  grim -o HEADLESS-1 "$E2E_TMP/$1-output.png"
  convert "$E2E_TMP/$1-output.png" -crop "$(awk -v s="$scale" -v w="$w" -v h="$h" -v x="$x" -v y="$y" \
    'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x * s, y * s }')" +repage "$E2E_TMP/$1.png"
}

wl_key() { wtype "$@"; }

# The overlay's text (yellow on the scene), read by OCR from the top-left
# corner of shot NAME; one line of text per line. OCR confuses a few shapes
# (1 with l, L or I; d with cl; V with Y): patterns allow for them.
overlay_text() {  # overlay_text NAME
  local size
  size=$(identify -format '%wx%h' "$E2E_TMP/$1.png")
  convert "$E2E_TMP/$1.png" -crop "$(awk -F x '{ printf "%dx%d+0+0", $1 / 2, $2 / 3 }' <<<"$size")" +repage \
    -fx '(r>0.8 && g>0.8 && b<0.35) ? 0 : 1' -colorspace gray -scale 400% -bordercolor white -border 20 \
    "$E2E_TMP/$1-text.png"
  tesseract "$E2E_TMP/$1-text.png" - --psm 6 2>/dev/null | grep .
}

# Shoots NAME until its overlay text matches the extended regular
# expression WANT; fails with LABEL and the last text read.
wait_overlay() {  # wait_overlay NAME WANT LABEL
  local text=""
  for _ in $(seq 100); do
    wl_shot "$1"
    text=$(overlay_text "$1")
    grep -Eq "$2" <<<"$text" && return 0
  done
  fail "[$3] the overlay never matched '$2'; it reads: $(tr '\n' '|' <<<"$text")"
}
