#!/usr/bin/env bash
# Times ffmpeg's DV decoder on one thread over the frames the dv benchmark decodes
# (600 frames of each system) and compares with our figures.
# Usage: bench/dv_ffmpeg.sh [build folder]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }
ff -loglevel error -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 600 -c:v dvvideo -pix_fmt yuv411p -f dv "$tmp/b525.dv"
ff -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 600 -c:v dvvideo -pix_fmt yuv420p -f dv "$tmp/b625.dv"
ours=$(WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/dv.exe" "Z:$tmp/b525.dv" "Z:$tmp/b625.dv")
echo "$ours"
for sys in 525 625; do
  for fmt in native bgra; do
    args=(); [ $fmt = bgra ] && args=(-pix_fmt bgra)
    line=$(ff -threads 1 -benchmark -i "$tmp/b$sys.dv" -threads 1 "${args[@]}" -f null - 2>&1 | grep -o 'utime=[0-9.]*s')
    t=${line#utime=}; t=${t%s}
    fps=$(awk -v t="$t" 'BEGIN { printf "%.1f", 600 / t }')
    our=$(echo "$ours" | awk -v s="$sys/" '$1 ~ s { print $(NF-1) }')
    ratio=$(awk -v a="$our" -v b="$fps" 'BEGIN { printf "%.2f", a / b }')
    echo "ffmpeg $sys/$( [ $sys = 525 ] && echo 60 || echo 50 ) to $fmt: $fps fps; ours/ffmpeg = ${ratio}x"
  done
done
# Half size: ffmpeg's reduced-resolution decode (-lowres 1) to BGRA.
for sys in 525 625; do
  line=$(ff -threads 1 -lowres 1 -benchmark -i "$tmp/b$sys.dv" -threads 1 -pix_fmt bgra -f null - 2>&1 | grep -o 'utime=[0-9.]*s')
  t=${line#utime=}; t=${t%s}
  fps=$(awk -v t="$t" 'BEGIN { printf "%.1f", 600 / t }')
  our=$(echo "$ours" | awk -v s="$sys/" '$1 == "half" && $2 ~ s { print $(NF-1) }')
  ratio=$(awk -v a="$our" -v b="$fps" 'BEGIN { printf "%.2f", a / b }')
  echo "ffmpeg $sys/$( [ $sys = 525 ] && echo 60 || echo 50 ) half size to bgra: $fps fps; ours/ffmpeg = ${ratio}x"
done
