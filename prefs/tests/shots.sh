#!/usr/bin/env bash
# Screenshots of the Preferences sheet of tavro.exe under Xvfb with Wine's X11
# driver (a new prefix of the build's, BUILD/wineprefix-x11-prefs, removed
# after), as PNG files in OUTDIR: Options > Preferences chosen with the keys
# (Alt+O, End, Enter with Shift held: the Internal page is the last tab), then
# each page in turn (Ctrl+Tab), the whole screen.
# Usage: prefs/tests/shots.sh OUTDIR [build]; TAVRO_SCREEN picks another screen size (1280x1024).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(realpath -m "${1:?output folder}")
build=$(realpath "${2:-$root/build}")
mkdir -p "$out"
. "$root/scripts/lib.sh"
tavro_install xdotool
. "$root/scripts/xvfb.sh"
prefix=$build/wineprefix-x11-prefs
rm -rf "$prefix"
screen=${TAVRO_SCREEN:-1280x1024}
xvfb_start "$build" "$screen" "$prefix"
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb_pid 2>/dev/null || true; rm -rf "$prefix"' EXIT
"$TAVRO_WINE64" explorer /desktop=Tavro,"$screen" "$build/shell/tavro.exe" >/dev/null 2>&1 &
sleep "${TAVRO_SCREENSHOT_DELAY:-25}"
xdotool key alt+o
sleep 1
xdotool key End
sleep 0.5
xdotool keydown shift key Return
sleep 3
xdotool keyup shift
sleep 2
pages=${TAVRO_PREFS_PAGES:-13}
for n in $(seq 1 "$pages"); do
  xvfb_grab "$out/$(printf %02d "$n")-page.png"
  xdotool key ctrl+Tab
  sleep 1.5
done
xdotool key Escape
sleep 1
log "screenshots in $out"
