#!/usr/bin/env bash
# Everything from outside that can be wrong at start-up, one case at a time:
# each texture missing, an empty texture, a corrupt and a truncated JPEG, one
# cut in half with its end marker added, a folder where a texture should be,
# and no usable font. Each case must show the error box (caption "Error") and
# keep the main window hidden, wait for the user, then end with the failure
# status 1 and nothing on standard error but the three lines of the report.
# That last rule also catches a sanitizer or leak report when the suite runs
# on the sanitizer build.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/e2e.sh"


# SDL gives the box a UTF-8 title, which xdotool's name search does not
# read; the window manager's client list has it.
error_box() {
  wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == "Error") { print id; exit } }'
}

# A fontconfig set-up that knows no font at all (and keeps its cache here).
cat >"$E2E_TMP/no-fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$E2E_TMP/fc-cache</cachedir></fontconfig>
EOF

# Makes the case's folder: a copy of assets/ with one thing spoiled.
spoil() {  # spoil DIR HOW FILE
  local dir=$1 how=$2 file=$3
  case "$how" in
    missing) rm -f "$dir/$file" ;;
    empty) : >"$dir/$file" ;;
    # A JPEG start-of-image and a header segment marker, then noise.
    corrupt) { printf '\xff\xd8\xff\xe0'; head -c 4096 /dev/urandom; } >"$dir/$file" ;;
    # The first third of the real file: headers intact, the scan cut short.
    truncated)
      local size
      size=$(stat -c %s "$dir/$file")
      head -c $((size / 3)) "$dir/$file" >"$dir/$file.part"
      mv "$dir/$file.part" "$dir/$file" ;;
    # The first half of the real file and an end marker: the marker
    # arrives where the scan's data should go on.
    halfended)
      local half
      half=$(( $(stat -c %s "$dir/$file") / 2 ))
      { head -c "$half" "$dir/$file"; printf '\xff\xd9'; } >"$dir/$file.part"
      mv "$dir/$file.part" "$dir/$file" ;;
    directory) rm -f "$dir/$file"; mkdir "$dir/$file" ;;
    nofont) ;;
    *) fail "unknown case $how" ;;
  esac
}

# label | how | file | message after the empty line
cases=(
  "ball texture missing|missing|ball_color_map.jpg|Failed to load texture: ball_color_map.jpg"
  "floor texture missing|missing|floor_color_map.jpg|Failed to load texture: floor_color_map.jpg"
  "light map missing|missing|floor_light_map.jpg|Failed to load texture: floor_light_map.jpg"
  "empty texture|empty|floor_color_map.jpg|Failed to load texture: floor_color_map.jpg"
  "corrupt JPEG|corrupt|ball_color_map.jpg|Failed to load texture: ball_color_map.jpg"
  "truncated JPEG|truncated|floor_light_map.jpg|Failed to load texture: floor_light_map.jpg"
  "JPEG cut in half, end marker added|halfended|ball_color_map.jpg|Failed to load texture: ball_color_map.jpg"
  "folder for a texture|directory|floor_color_map.jpg|Failed to load texture: floor_color_map.jpg"
  "no usable font|nofont|-|Failed to create font."
)

start_display
for row in "${cases[@]}"; do
  IFS='|' read -r label how file message <<<"$row"
  dir="$E2E_TMP/case"
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$TARNWICK_SOURCE_DIR"/assets/*.jpg "$dir"/
  spoil "$dir" "$how" "$file"

  if [ "$how" = nofont ]; then
    (cd "$dir" && FONTCONFIG_FILE="$E2E_TMP/no-fonts.conf" exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  else
    (cd "$dir" && exec "$TARNWICK_BIN" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr") &
  fi
  APP_PID=$!

  box=""
  for _ in $(seq 600); do
    box=$(error_box || true)
    [ -n "$box" ] && break
    kill -0 "$APP_PID" 2>/dev/null || { cat "$E2E_TMP/stderr" >&2; fail "[$label] the program ended without an error box"; }
    sleep 0.05
  done
  [ -n "$box" ] || fail "[$label] no window titled Error"
  if xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null 2>&1; then
    fail "[$label] the main window is shown although start-up failed"
  fi
  kill -0 "$APP_PID" 2>/dev/null || fail "[$label] the program did not wait for the box"

  wmctrl -i -a "$box"
  wait_focus "$box" "$label"
  xdotool key --clearmodifiers Return
  wait_app_exit 60
  [ "$APP_STATUS" != timeout ] || fail "[$label] the program did not end after the box was dismissed"
  [ "$APP_STATUS" = 1 ] || { cat "$E2E_TMP/stderr" >&2; fail "[$label] exit status $APP_STATUS, not 1"; }

  printf 'Application initialization failed!\n\n%s\n' "$message" >"$E2E_TMP/expected"
  if ! cmp -s "$E2E_TMP/expected" "$E2E_TMP/stderr"; then
    diff "$E2E_TMP/expected" "$E2E_TMP/stderr" >&2 || true
    fail "[$label] standard error is not exactly the report"
  fi
  # The box is gone with the program.
  [ -z "$(error_box || true)" ] || fail "[$label] the error box outlived the program"
  echo "ok: $label"
done
echo "PASS: every bad input is reported in the box and on standard error, status 1"
