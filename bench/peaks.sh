#!/usr/bin/env bash
# Peak building of one hour of 48 kHz stereo WAV (pink noise under a swept
# tone, with a slow level envelope) beside reading the file, and ffmpeg
# reading and decoding the same file in the same run.
# Usage: bench/peaks.sh [build folder]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }
ff -loglevel error -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=3600:seed=7" \
  -f lavfi -i "sine=frequency=220:beep_factor=3:sample_rate=48000:duration=3600" \
  -filter_complex "[0][1]amix=inputs=2:normalize=0,volume='0.6+0.4*sin(t/7)':eval=frame,aformat=channel_layouts=stereo" \
  -c:a pcm_s16le "$tmp/hour.wav"
WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/peaks.exe" "Z:$tmp/hour.wav" 3
t=$(ff -threads 1 -benchmark -i "$tmp/hour.wav" -f null - 2>&1 | grep -o 'rtime=[0-9.]*s' | tr -d 'rtime=s')
echo "ffmpeg reading the file: $t s"
