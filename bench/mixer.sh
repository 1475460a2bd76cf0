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
. "$root/scripts/xvfb.sh"
xvfb_start "$build" 1024x800
for what in mixer panner; do
  /usr/lib/wine/wine64 explorer /desktop=Mixer,1024x800 "$build/bench/mixer.exe" --show "$what" 10 >/dev/null 2>&1 &
  app=$!
  sleep "${MIXER_SHOT_DELAY:-7}"
  xvfb_grab "$shots/$what.png"
  echo "saved $shots/$what.png"
  wait "$app" 2>/dev/null || true
done
