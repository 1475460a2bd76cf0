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
. "$root/scripts/xvfb.sh"
xvfb_start "$build" 1280x800
for what in thumbnails details; do
  /usr/lib/wine/wine64 explorer /desktop=Pool,1280x800 "$build/bench/mediapool.exe" 200 --show 12 "$what" >/dev/null 2>&1 &
  app=$!
  sleep "${POOL_SHOT_DELAY:-10}"
  xvfb_grab "$shots/pool-$what.png"
  echo "saved $shots/pool-$what.png"
  wait "$app" 2>/dev/null || true
done
