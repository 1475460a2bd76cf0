#!/bin/bash
# Makes the AVI files of the tape stamp's peer check with ffmpeg: one
# uncompressed video stream, and Motion JPEG with PCM audio (ffmpeg reserves
# room for an OpenDML index in each stream list).
set -euo pipefail
dir="$1"
rm -rf "$dir"
mkdir -p "$dir"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=64x48:rate=25 -t 1 -c:v rawvideo -pix_fmt bgr24 \
  "$dir/ffmpeg_raw.avi"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 1 -c:v mjpeg -q:v 3 -c:a pcm_s16le "$dir/ffmpeg_av.avi"
