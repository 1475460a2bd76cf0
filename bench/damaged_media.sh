#!/usr/bin/env bash
# Damaged DV AVI and WAV files through the file-I/O manager over a long table
# of seeds, then a valid MP4 (bench/damaged_media.cpp). The inputs are made
# with ffmpeg, as the system decoder tests' are.
# Usage: bench/damaged_media.sh [build folder] [seeds]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
seeds=${2:-200}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" -frames:v 4 \
   -map 0:v -map 1:a -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -shortest -f avi "$tmp/dv.avi"
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a pcm_s16le "$tmp/tone.wav"
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=2" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" \
   -c:v libx264 -pix_fmt yuv420p -c:a aac "$tmp/h264_aac.mp4"
WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/damaged_media.exe" "Z:${tmp//\//\\}" "$seeds"
