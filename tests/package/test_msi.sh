#!/usr/bin/env bash
# The Windows installer under Wine: `msiexec /i /qn` installs the program,
# its textures, README.txt and LICENSE.txt into Program Files\Tarnwick and a
# Start-menu shortcut whose target is the installed tarnwick.exe and whose
# working folder is the install folder (read back from the installed .lnk).
# Started as the shortcut starts it, the program shows the scene and Escape
# ends it with status 0. `msiexec /x` removes every file, the folder and the
# shortcut again.
set -euo pipefail
source "${TARNWICK_SOURCE_DIR:?}/tests/lib/package.sh" --windows

msi=$(dist_file 'tarnwick-*-win64.msi')
start_display 1920x1080
start_wine
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Tarnwick"
wine msiexec /i "$(winepath -w "$msi")" /qn >"$E2E_TMP/msiexec.log" 2>&1 ||
  fail "msiexec /i failed: $(tail -n 5 "$E2E_TMP/msiexec.log")"
for file in tarnwick.exe ball_color_map.jpg floor_color_map.jpg floor_light_map.jpg README.txt LICENSE.txt; do
  [ -f "$folder/$file" ] || fail "not installed: Program Files/Tarnwick/$file"
done

# Windows puts a per-machine install's shortcut in the Start menu of all
# users; Wine resolves the same folder to the installing user's own.
link=""
for menu in "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
  "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs; do
  [ -f "$menu/Tarnwick.lnk" ] && link="$menu/Tarnwick.lnk"
done
[ -n "$link" ] || fail "no Start-menu shortcut: $(find "$drive_c" -name '*.lnk' 2>/dev/null | head -n 5)"
python3 "$TARNWICK_SOURCE_DIR/tests/package/read_lnk.py" "$link" >"$E2E_TMP/link" || fail "the shortcut cannot be read"
target=$(sed -n 's/^target=//p' "$E2E_TMP/link")
workdir=$(sed -n 's/^workdir=//p' "$E2E_TMP/link")
[ "${target,,}" = 'c:\program files\tarnwick\tarnwick.exe' ] || fail "the shortcut's target is '$target'"
folded=${workdir,,}
[ "${folded%\\}" = 'c:\program files\tarnwick' ] || fail "the shortcut's working folder is '$workdir'"

# As the shortcut starts it: its target in its working folder.
export TARNWICK_EXE="$target"
start_app "$(winepath -u "$workdir")"
wait_window
wait_scene shipped "installed by the MSI, started from its shortcut's folder"
escape_ends "installed program"

wine msiexec /x "$(winepath -w "$msi")" /qn >"$E2E_TMP/msiexec.log" 2>&1 ||
  fail "msiexec /x failed: $(tail -n 5 "$E2E_TMP/msiexec.log")"
[ ! -e "$folder" ] || fail "left after msiexec /x: $(find "$folder" | head -n 10 | tr '\n' ' ')"
[ ! -e "$link" ] || fail "the Start-menu shortcut is left after msiexec /x"
if wine reg query 'HKLM\Software\Tarnwick' >/dev/null 2>&1; then
  fail "the registry key HKLM\\Software\\Tarnwick is left after msiexec /x"
fi
echo "ok: MSI install, shortcut, run, uninstall"
