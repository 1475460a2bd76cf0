#!/usr/bin/env bash
# Makes the media of the levels journeys with ffmpeg: one second of the same
# grey ramp (eight full-height bars from black to white, computer RGB
# round(255 k / 7)) as each kind of source a user brings: NTSC DV, lossless
# H.264, Motion JPEG in an AVI and a PNG still, all 720 x 480.
# Usage: make_levels_media.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ramp="color=black:size=720x480:rate=30000/1001:duration=1,format=rgb24"
ramp="$ramp,geq=r='round(255*floor(X/90)/7)':g='round(255*floor(X/90)/7)':b='round(255*floor(X/90)/7)'"
ff -f lavfi -i "$ramp" -c:v dvvideo -pix_fmt yuv411p -f dv "$out/ramp.dv"
ff -f lavfi -i "$ramp" -c:v libx264 -qp 4 -pix_fmt yuv420p "$out/ramp.mp4"
ff -f lavfi -i "$ramp" -c:v mjpeg -q:v 1 -pix_fmt yuvj422p -f avi "$out/ramp_mjpeg.avi"
ff -f lavfi -i "$ramp" -frames:v 1 "$out/ramp.png"
# A portrait still of one-pixel columns, red and blue by turns (the first red),
# 240 x 720: the preview field journey's.
ff -f lavfi -i "color=black:size=240x720,format=rgb24,geq=r='if(mod(X,2),0,255)':g=0:b='if(mod(X,2),255,0)'" \
  -frames:v 1 "$out/columns.png"
