#!/usr/bin/env bash
# Media reading figures of our readers beside ffmpeg's (-threads 1) on the same
# files in the same run: sequential reading of 1 minute of 48 kHz stereo WAV
# (MB/s), 100 random frame-exact seeks in a DV AVI (ms per seek), sequential
# decoding of 10 s of 1080p H.264 (fps) and 100 frame-exact seeks in it.
# Usage: bench/media.sh [build folder]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }
ff -loglevel error -f lavfi -i "sine=frequency=997:sample_rate=48000:duration=60" -ac 2 -c:a pcm_s16le "$tmp/minute.wav"
ff -loglevel error -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -frames:v 900 -c:v dvvideo -pix_fmt yuv411p -f avi "$tmp/seek.avi"
run() { WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/media.exe" "$@"; }
utime() { ff -threads 1 -benchmark "$@" 2>&1 | grep -o 'rtime=[0-9.]*s' | tr -d 'rtime=s'; }

ours=$(run wav-sequential "Z:$tmp/minute.wav")
bytes=$(( $(stat -c %s "$tmp/minute.wav") - 78 ))
t=$(utime -i "$tmp/minute.wav" -f s16le -c:a pcm_s16le -threads 1 -f null -)
echo "$ours    ffmpeg: $(awk -v b=$bytes -v t=$t 'BEGIN { printf "%.1f", b / 1e6 / t }') MB/s"

ours=$(run dv-seek "Z:$tmp/seek.avi")
# ffmpeg: 100 frame-exact seeks (-ss before -i, one frame decoded to BGRA each), seeded as ours.
total=0
for n in $(python3 -c "import random; random.seed(7); print(' '.join(str(random.randrange(900)) for _ in range(100)))"); do
  s=$(awk -v n=$n 'BEGIN { printf "%.6f", n * 1001 / 30000 }')
  t=$(utime -ss "$s" -i "$tmp/seek.avi" -frames:v 1 -pix_fmt bgra -f null -)
  total=$(awk -v a=$total -v b=$t 'BEGIN { print a + b }')
done
echo "$ours    ffmpeg: $(awk -v t=$total 'BEGIN { printf "%.2f", t * 1000 / 100 }') ms/seek"

ff -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=10" -c:v libx264 -g 25 -pix_fmt yuv420p "$tmp/h264.mp4"
ours=$(run h264-sequential "Z:$tmp/h264.mp4")
t=$(utime -threads 1 -i "$tmp/h264.mp4" -threads 1 -pix_fmt bgra -f null -)
echo "$ours    ffmpeg: $(awk -v t=$t 'BEGIN { printf "%.1f", 250 / t }') fps"
ours=$(run h264-seek "Z:$tmp/h264.mp4")
total=0
for n in $(python3 -c "import random; random.seed(7); print(' '.join(str(random.randrange(250)) for _ in range(100)))"); do
  s=$(awk -v n=$n 'BEGIN { printf "%.6f", n / 25 }')
  t=$(utime -threads 1 -ss "$s" -i "$tmp/h264.mp4" -threads 1 -frames:v 1 -pix_fmt bgra -f null -)
  total=$(awk -v a=$total -v b=$t 'BEGIN { print a + b }')
done
echo "$ours    ffmpeg: $(awk -v t=$total 'BEGIN { printf "%.2f", t * 1000 / 100 }') ms/seek"
