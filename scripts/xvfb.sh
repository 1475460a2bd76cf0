# Sourced by the scripts that take screenshots of the program's windows.
#   xvfb_start BUILD WIDTHxHEIGHT   an Xvfb display of its own and the build's
#       prefix for Wine's X11 driver (BUILD/wineprefix-x11); exports DISPLAY,
#       WINEPREFIX and the Wine settings, and ends the display and the prefix's
#       server when the script exits.
#   xvfb_grab FILE                   the whole screen as a PNG file.
xvfb_start() {
  local build=$1 size=$2 display="" n
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
  [ -n "$display" ] || { echo "no free X display number" >&2; return 1; }
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  xvfb_size=$size
  export DISPLAY=$display WINEPREFIX="$build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  [ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
}

xvfb_grab() {
  if command -v import >/dev/null; then
    import -window root "$1"
  else
    ffmpeg -loglevel error -y -f x11grab -video_size "$xvfb_size" -i "$DISPLAY" -frames:v 1 "$1"
  fi
}
