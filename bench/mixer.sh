#!/usr/bin/env bash
# The mixer window's repaint with 64 strips while its meters move (bench/mixer.cpp).
# Usage: bench/mixer.sh [build folder]
#        bench/mixer.sh --shots OUTDIR [build]   screenshots under Xvfb of the
#            mixer with four buses and of the surround panner on a 5.1 project
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shots=""
if [ "${1:-}" = --shots ]; then shots=$(realpath -m "$2"); shift 2; fi
build=$(realpath "${1:-$root/build}")
if [ -z "$shots" ]; then
  exec "$build/wine-exec.sh" "$build/bench/mixer.exe"
fi
mkdir -p "$shots"
for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1024x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display WINEPREFIX="$build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
for what in mixer panner; do
  /usr/lib/wine/wine64 explorer /desktop=Mixer,1024x800 "$build/bench/mixer.exe" --show "$what" 10 >/dev/null 2>&1 &
  app=$!
  sleep "${MIXER_SHOT_DELAY:-7}"
  if command -v import >/dev/null; then
    import -window root "$shots/$what.png"
  else
    ffmpeg -loglevel error -y -f x11grab -video_size 1024x800 -i "$display" -frames:v 1 "$shots/$what.png"
  fi
  echo "saved $shots/$what.png"
  wait "$app" 2>/dev/null || true
done
