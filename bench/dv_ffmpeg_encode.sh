#!/usr/bin/env bash
# Times ffmpeg's dvvideo encoder on one thread against dv_encode_bench on the same
# frames: 600 frames of 525/60 and of 625/50 from 32-bit BGRA. Prints both speeds
# and our speed as a multiple of ffmpeg's.
# Usage: bench/dv_ffmpeg_encode.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
source "$root/scripts/lib.sh"
tavro_install ffmpeg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }
ff -loglevel error -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 10 -pix_fmt bgra -f rawvideo "$work/src525.bgra"
ff -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 10 -pix_fmt bgra -f rawvideo "$work/src625.bgra"

ours=$(WINEPREFIX=$build/wineprefix "$build/wine-exec.sh" "$build/bench/dv_encode_bench.exe" --set 3 \
  "Z:$work/src525.bgra" "Z:$work/src625.bgra" | tr -d '\r')
echo "$ours"
for sys in 525 625; do
  if [ $sys = 525 ]; then size=720x480; rate=30000/1001; pix=yuv411p; name=525/60; else size=720x576; rate=25; pix=yuv420p; name=625/50; fi
  # The BGRA to YUV conversion is part of ffmpeg's encode as it is of ours.
  rtime=$(ff -f rawvideo -pix_fmt bgra -s $size -r $rate -stream_loop 59 -i "$work/src$sys.bgra" -threads 1 \
    -c:v dvvideo -pix_fmt $pix -f null - -benchmark 2>&1 | sed -n 's/.*bench: utime=\([0-9.]*\)s.*/\1/p')
  ffps=$(awk -v t="$rtime" 'BEGIN { printf "%.1f", 600 / t }')
  ourfps=$(echo "$ours" | awk -v n="$name" '$1 == n { print $(NF-1) }')
  ratio=$(awk -v a="$ourfps" -v b="$ffps" 'BEGIN { printf "%.2f", a / b }')
  echo "$name: ffmpeg dvvideo (-threads 1) $ffps fps, ours (SSE2) $ourfps fps, ratio ${ratio}x"
done
