#!/usr/bin/env bash
# Makes the clips of the source-adaptation journey, in the journey media
# folder: H.264 clips of detailed moving pictures a little off a 720 x 480
# square-pixel frame, one 2% wider (736 x 480) and one six rows short
# (720 x 474), ten frames each at 29.97 frames a second; and a DV clip of
# the same pictures at 720 x 480 (lower field first).
# Usage: make_adapt_media.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
for size in 736x480 720x474; do
  ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -frames:v 10 -vf setsar=1 -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p "$out/adapt_$size.mp4"
done
# The DV clip, ten frames.
ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -frames:v 10 -target ntsc-dv -an "$out/adapt_lower.dv"
