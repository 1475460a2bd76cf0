#!/usr/bin/env bash
# Peak building beside reading the file, for 16- and 24-bit stereo WAV of
# noisy content (pink noise under a swept tone, with a slow level envelope),
# and ffmpeg reading and decoding the same file in the same run. The inputs
# are made here; each figure is printed with the load average beside it.
# Usage: bench/peaks.sh [build folder]   (MINUTES=30 RUNS=9 by default)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
minutes=${MINUTES:-30}
runs=${RUNS:-9}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
seconds=$((minutes * 60))
for bits in 16 24; do
  ff -loglevel error -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=$seconds:seed=7" \
    -f lavfi -i "sine=frequency=220:beep_factor=3:sample_rate=48000:duration=$seconds" \
    -filter_complex "[0][1]amix=inputs=2:normalize=0,volume='0.6+0.4*sin(t/7)':eval=frame,aformat=channel_layouts=stereo" \
    -c:a "pcm_s${bits}le" "$tmp/noisy$bits.wav"
done
for bits in 16 24; do
  echo "== $bits-bit, load average $(load)"
  WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/peaks.exe" "Z:$tmp/noisy$bits.wav" "$runs" | tr -d '\r'
  # The peer: ffmpeg reading and decoding the file on one thread, best of three.
  best=""
  for _ in 1 2 3; do
    t=$(ff -threads 1 -benchmark -i "$tmp/noisy$bits.wav" -f null - 2>&1 | grep -o 'rtime=[0-9.]*s' | tr -d 'rtime=s')
    best=$(printf '%s\n%s\n' "$t" "$best" | grep . | sort -g | head -1)
  done
  echo "  ffmpeg reading and decoding the file (one thread): $best s   [load $(load)]"
done
