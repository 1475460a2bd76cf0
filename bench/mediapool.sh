#!/usr/bin/env bash
# The Project Media window with 2,000 imported WAV and PNG files (bench/mediapool.cpp).
# Usage: bench/mediapool.sh [build folder]
#        bench/mediapool.sh --shots OUTDIR [build]   screenshots under Xvfb of the
#            thumbnail view (stills and the audio files' peaks) and of the details grid
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shots=""
if [ "${1:-}" = --shots ]; then shots=$(realpath -m "$2"); shift 2; fi
build=$(realpath "${1:-$root/build}")
if [ -z "$shots" ]; then
  exec "$build/wine-exec.sh" "$build/bench/mediapool.exe"
fi
mkdir -p "$shots"
for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display WINEPREFIX="$build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
for what in thumbnails details; do
  /usr/lib/wine/wine64 explorer /desktop=Pool,1280x800 "$build/bench/mediapool.exe" 200 --show 12 "$what" >/dev/null 2>&1 &
  app=$!
  sleep "${POOL_SHOT_DELAY:-10}"
  if command -v import >/dev/null; then
    import -window root "$shots/pool-$what.png"
  else
    ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$display" -frames:v 1 "$shots/pool-$what.png"
  fi
  echo "saved $shots/pool-$what.png"
  wait "$app" 2>/dev/null || true
done
