# Sourced by the scripts that take screenshots of the program's windows.
#   xvfb_start BUILD WIDTHxHEIGHT [PREFIX]   an Xvfb display of its own and a
#       prefix for Wine's X11 driver (PREFIX, else BUILD/wineprefix-x11);
#       exports DISPLAY, WINEPREFIX and the Wine settings, and ends the display
#       and the prefix's server when the script exits.
#   xvfb_grab FILE                   the whole screen as a PNG file; fails on a
#       screen of one colour (nothing drawn: no window shown yet).
# Installs Xvfb, ImageMagick and the X utilities when they are missing.
xvfb_start() {
  local build=$1 size=$2 prefix=${3:-$1/wineprefix-x11} display="" n
  command -v tavro_install >/dev/null || . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
  tavro_install xvfb imagemagick x11-utils
  # Two scripts starting at once would take the same free number: the number
  # is picked, and its display started, under a lock (not held by Xvfb).
  exec {xvfb_lock}>/tmp/tavro-xvfb-pick.lock
  flock "$xvfb_lock"
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
  [ -n "$display" ] || { exec {xvfb_lock}>&-; echo "no free X display number" >&2; return 1; }
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 {xvfb_lock}>&- &
  xvfb_pid=$!
  xvfb_size=$size
  export DISPLAY=$display WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  exec {xvfb_lock}>&-
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; return 1; }
  [ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
}

xvfb_grab() {
  if command -v import >/dev/null; then
    import -window root "$1"
  else
    ffmpeg -loglevel error -y -f x11grab -video_size "$xvfb_size" -i "$DISPLAY" -frames:v 1 "$1"
  fi
  [ "$(convert "$1" -format %k info: 2>/dev/null)" != 1 ] || { echo "$1: the screen is of one colour" >&2; return 1; }
}
