# Shared helpers for the end-to-end tests. Each test script sources this file
# and runs the real binary on a virtual X server of its own, so the scripts can
# run in parallel.
#
#   start_display [--no-wm] [WxH]   starts Xvfb (and openbox unless --no-wm)
#   stop_display                    ends the program, openbox and Xvfb
#   start_app [DIR]                 starts the binary in DIR (default: a copy
#                                   of assets/), sets APP_PID
#   wait_window                     waits for the window titled "Tarnwick",
#                                   sets WIN
#   client_geometry                 prints "X Y W H" of WIN's client area
#   start_other_window              opens another program's window to give
#                                   the focus to, sets OTHER
#   wait_for SECONDS COMMAND...     polls COMMAND until it succeeds; false
#                                   if it never did within SECONDS
#   wait_focus WINDOW LABEL         waits for WINDOW to have the focus
#   wait_box LABEL                  waits for the error box, sets BOX
#   dismiss_box LABEL               presses the box's button (Return)
#   wait_drawing LABEL              waits for the program to be drawing (its
#                                   main thread busy: active, not asleep)
#   app_state                       prints what the window system and /proc
#                                   say of the program, for a failure report
#   fail MESSAGE                    reports and exits 1; with E2E_ARTIFACTS
#                                   set, keeps this test's scratch files
#                                   (screenshots, the program's output) in
#                                   a folder of its own there
set -euo pipefail

: "${TARNWICK_BIN:?TARNWICK_BIN must name the built program}"
: "${TARNWICK_SOURCE_DIR:?TARNWICK_SOURCE_DIR must name the source folder}"

E2E_TMP=$(mktemp -d)
XVFB_PID=""
WM_PID=""
APP_PID=""
OTHER_PID=""

e2e_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_ARTIFACTS:-}" ]; then
    local keep
    keep="$E2E_ARTIFACTS/$(basename "$0" .sh)-$$"
    mkdir -p "$keep"
    echo "FAIL: $*" >"$keep/message"
    find "$E2E_TMP" -maxdepth 1 -type f -exec cp -t "$keep" {} + 2>/dev/null || true
    echo "scratch files kept in $keep" >&2
  fi
  exit 1
}

# Ends the program, the window manager and the X server of this test, so that
# the next case can start a display of its own.
stop_display() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  APP_PID="" WM_PID="" XVFB_PID=""
  rm -f "$E2E_TMP/display"
}

# The server runs with -noreset: an X server whose last client leaves resets
# itself, and refuses the connections made meanwhile. Without a window
# manager the program is often the only client, so its start-up (a check that
# the display is reachable, closed again, then SDL's own connection), or a
# test's query closing while the program connects, met a reset and failed
# with "cannot open display". A desktop's server always has the window
# manager connected; -noreset gives the test's server the same.
#
# openbox is ready once it runs its start-up command, not when it first
# answers (wmctrl -m): it names itself on the root window before it has
# finished starting, and a window mapped in that time is never managed nor
# shown (about 1 map in 300 on a busy machine).
start_display() {
  local wm=1 size=1920x1080
  for arg in "$@"; do
    case "$arg" in
      --no-wm) wm=0 ;;
      *x*) size="$arg" ;;
    esac
  done
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 30 test -s "$E2E_TMP/display" || fail "Xvfb did not start: $(tail -n 5 "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$(cat "$E2E_TMP/display")"
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb started on $DISPLAY but does not answer: $(tail -n 5 "$E2E_TMP/xvfb.log")"
  if [ "$wm" = 1 ]; then
    rm -f "$E2E_TMP/wm-ready"
    openbox --sm-disable --startup "touch $E2E_TMP/wm-ready" >"$E2E_TMP/openbox.log" 2>&1 &
    WM_PID=$!
    wait_for 30 test -e "$E2E_TMP/wm-ready" ||
      fail "openbox did not start on $DISPLAY: $(tail -n 5 "$E2E_TMP/openbox.log")"
    wmctrl -m >/dev/null 2>&1 || fail "openbox started on $DISPLAY but does not answer"
  fi
}

wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.05
  done
  "$@"
}

# SDL gives the box a UTF-8 title, which xdotool's name search does not
# read; the window manager's client list has it.
error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}
wait_box() {  # sets BOX
  BOX=""
  for _ in $(seq 600); do
    BOX=$(error_box || true)
    [ -n "$BOX" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || fail "[$1] the program ended without an error box"
    sleep 0.05
  done
  fail "[$1] no error box"
}
dismiss_box() {
  wmctrl -i -a "$BOX"
  wait_focus "$BOX" "$1"
  xdotool key --clearmodifiers Return
}

has_focus() {  # has_focus WINDOW: WINDOW in decimal or 0x hexadecimal
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ]
}

wait_focus() {
  wait_for 30 has_focus "$1" || fail "[$2] window $1 never got the focus: $(app_state)"
}

# Processor time in clock ticks: of the main thread, and of the whole
# program (with the software renderer's threads).
main_ticks() {
  awk '{ print $14 + $15 }' "/proc/$APP_PID/task/$APP_PID/stat" 2>/dev/null || echo 0
}
all_ticks() {
  awk '{ print $14 + $15 }' "/proc/$APP_PID/stat" 2>/dev/null || echo 0
}

# The main thread is asleep in its wait for messages: blocked in poll with
# no timeout (syscall 7, timeout -1) or in ppoll without one (271, a null
# timeout), as an inactive or hidden program is between messages. The wait
# watches more than one descriptor (the X connection and the pipe a request
# to end writes to, among others); Xlib waiting for a reply of the server,
# which a drawing program does at every frame, blocks the same way on the
# connection alone.
in_message_wait() {
  local call
  read -r -a call <"/proc/$APP_PID/task/$APP_PID/syscall" 2>/dev/null || return 1
  [ "${call[2]:-}" != 0x1 ] || return 1
  case "${call[0]:-}" in
    7) [ "${call[3]:-}" = 0xffffffff ] || [ "${call[3]:-}" = 0xffffffffffffffff ] ;;
    271) [ "${call[3]:-}" = 0x0 ] ;;
    *) return 1 ;;
  esac
}

# One look at the program, made by wait_for's polling: it is drawing when,
# at three looks in a row, its main thread is out of the wait for messages
# and the program (with the renderer's threads) has used processor time
# since the look before. A program handling one message between two waits
# is not seen out of the wait three times running; one hung outside the
# wait uses no processor time.
DRAWING_LAST=0
DRAWING_RUN=0
drawing() {
  local now
  now=$(all_ticks)
  if ! in_message_wait && [ "$now" -gt "$DRAWING_LAST" ]; then
    DRAWING_RUN=$((DRAWING_RUN + 1))
  else
    DRAWING_RUN=0
  fi
  DRAWING_LAST=$now
  [ "$DRAWING_RUN" -ge 3 ]
}

wait_drawing() {
  DRAWING_LAST=$(all_ticks)
  DRAWING_RUN=0
  wait_for 60 drawing || fail "[$1] the program is not drawing: $(app_state)"
}

app_state() {
  local main all alive=ended
  [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null && alive=running
  main=$(main_ticks) all=$(all_ticks)
  sleep 1
  main=$(($(main_ticks) - main)) all=$(($(all_ticks) - all))
  local wait="out of its wait for messages"
  in_message_wait && wait="asleep in its wait for messages"
  echo "program $alive, ${all} ticks in 1 s (main thread ${main}, $wait); window ${WIN:-none}:" \
    "client area $([ -n "${WIN:-}" ] && client_geometry 2>/dev/null), focus $(xdotool getwindowfocus 2>/dev/null || echo none)," \
    "$([ -n "${WIN:-}" ] && xprop -id "$WIN" _NET_WM_STATE WM_STATE 2>/dev/null | tr '\n' ' ')"
}

# Copies assets/ into a scratch folder and prints its path.
asset_dir() {
  local dir="$E2E_TMP/assets"
  mkdir -p "$dir"
  cp "$TARNWICK_SOURCE_DIR"/assets/*.jpg "$dir"/ 2>/dev/null || true
  echo "$dir"
}

start_app() {
  local dir="${1:-$(asset_dir)}"
  (cd "$dir" && exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  APP_PID=$!
}

# Fails, with the program's status and standard error, when it has ended
# while a test waits for its window.
fail_if_ended_before_window() {
  [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null || return 0
  local status=0
  wait "$APP_PID" || status=$?
  APP_PID=""
  cat "$E2E_TMP/stderr" >&2 2>/dev/null || true
  fail "the program ended with status $status before its window appeared"
}

wait_window() {
  WIN=""
  # Start-up on a loaded machine with the software renderer can take a while.
  for _ in $(seq 1200); do
    WIN=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n1 || true)
    [ -n "$WIN" ] && break
    fail_if_ended_before_window
    sleep 0.05
  done
  if [ -z "$WIN" ]; then
    cat "$E2E_TMP/stderr" >&2 2>/dev/null || true
    echo "windows on $DISPLAY:" >&2
    xwininfo -root -tree 2>/dev/null | grep -E '^ +0x' | head -n 20 >&2 || true
    [ -n "$APP_PID" ] && echo "program state: $(awk '{ print $3 }' "/proc/$APP_PID/stat" 2>/dev/null || echo gone)," \
      "threads $(ls "/proc/$APP_PID/task" 2>/dev/null | wc -l), wchan $(cat "/proc/$APP_PID/wchan" 2>/dev/null)" >&2
    fail "no visible window titled Tarnwick"
  fi
}

start_other_window() {
  xmessage -geometry +0+0 "another program" >"$E2E_TMP/xmessage.log" 2>&1 &
  OTHER_PID=$!
  OTHER=""
  for _ in $(seq 600); do
    OTHER=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -n1 || true)
    [ -n "$OTHER" ] && return 0
    kill -0 "$OTHER_PID" 2>/dev/null || fail "the other program (xmessage) ended at start"
    sleep 0.05
  done
  fail "the other program's window did not appear"
}

client_geometry() {
  local x y w h
  eval "$(xwininfo -id "$WIN" | awk '/Absolute upper-left X/{print "x=" $4} /Absolute upper-left Y/{print "y=" $4} /Width:/{print "w=" $2} /Height:/{print "h=" $2}')"
  echo "$x $y $w $h"
}

# Waits up to $1 seconds (default 10) for APP_PID to end and prints its status
# ("timeout" if it is still running). Call it in the main shell, not inside
# $(...): only the parent shell can collect the status.
wait_exit() {
  local limit="${1:-10}" i
  for i in $(seq $((limit * 20))); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      local status=0
      wait "$APP_PID" || status=$?
      APP_PID=""
      echo "$status"
      return 0
    fi
    sleep 0.05
  done
  echo "timeout"
}

# Waits up to $1 seconds for the program to end and sets APP_STATUS to its
# exit status ("timeout" if it is still running). Call it in the main shell:
# wait in a command substitution cannot collect the status.
wait_app_exit() {
  local i
  APP_STATUS=timeout
  for i in $(seq $(($1 * 20))); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      APP_STATUS=0
      wait "$APP_PID" || APP_STATUS=$?
      APP_PID=""
      return 0
    fi
    sleep 0.05
  done
}

# Waits up to SECONDS (default 60) for WIN's client area to be "X Y W H";
# fails with LABEL and what it saw.
wait_geometry() {  # wait_geometry "X Y W H" LABEL [SECONDS]
  local seen="" deadline=$((SECONDS + ${3:-60}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    seen=$(client_geometry)
    [ "$seen" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: client area '$seen', expected '$1'; $(app_state)"
}
