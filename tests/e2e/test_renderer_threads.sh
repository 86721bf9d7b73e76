#!/usr/bin/env bash
# The program binds its own thread to the lowest processor it may use, but
# only once its rendering context exists: Mesa's software renderer (llvmpipe)
# starts its rasterizer threads with the context, sized by and inheriting the
# creating thread's processor mask. Pinned first, the renderer would get one
# processor and no threads of its own (about a quarter of the frame rate on
# a many-core machine). So, in the running program: the main thread runs on
# the lowest processor of the mask the program was started with, and the
# renderer has threads of its own, each free to run on every processor of
# that mask.
source "$(dirname "$0")/../lib/e2e.sh"

# The processors this script may use, which the program inherits.
allowed=$(awk '/^Cpus_allowed_list:/{print $2}' /proc/$$/status)
# "0-3,8" -> the count of processors and the lowest one.
count_processors() {
  local total=0 part lo hi
  IFS=, read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    lo=${part%-*}
    hi=${part#*-}
    total=$((total + hi - lo + 1))
  done
  echo "$total"
}
processors=$(count_processors "$allowed")
lowest=${allowed%%[-,]*}

# The main thread is bound once the context exists, which is before the
# window is shown; the renderer's threads start with the context.
renderer_threads() { grep -l '^llvmpipe-' /proc/"$APP_PID"/task/*/comm 2>/dev/null | wc -l; }

start_display
start_app
wait_window
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended early: $(cat "$E2E_TMP/stderr")"
if [ "$processors" -gt 1 ]; then
  wait_for 60 eval '[ "$(renderer_threads)" -ge 2 ]' || fail "no renderer threads appeared: $(app_state)"
fi

main_mask=$(awk '/^Cpus_allowed_list:/{print $2}' "/proc/$APP_PID/task/$APP_PID/status")
[ "$main_mask" = "$lowest" ] || fail "main thread may run on '$main_mask', expected only processor $lowest (of $allowed)"

renderer=0
for task in /proc/"$APP_PID"/task/*; do
  [ "${task##*/}" = "$APP_PID" ] && continue
  name=$(cat "$task/comm" 2>/dev/null || true)
  case "$name" in
    llvmpipe-*) ;;
    *) continue ;;
  esac
  mask=$(awk '/^Cpus_allowed_list:/{print $2}' "$task/status")
  [ "$mask" = "$allowed" ] || fail "renderer thread $name may run on '$mask', expected '$allowed'"
  renderer=$((renderer + 1))
done

if [ "$processors" -gt 1 ]; then
  # llvmpipe starts one rasterizer thread per processor (up to its limit).
  [ "$renderer" -ge 2 ] || fail "$renderer renderer threads with $processors processors allowed ($allowed)"
fi
echo "main thread on processor $main_mask; $renderer renderer threads on $allowed"
