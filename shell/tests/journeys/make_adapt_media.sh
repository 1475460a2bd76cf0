#!/usr/bin/env bash
# Makes the clips of the source-adaptation and stereoscopic-clip journeys,
# in the journey media folder: H.264 clips of detailed moving pictures a little off a 720 x 480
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
# Stereoscopic clips of the stereoscopic-clip journey, ten frames each: side
# by side at half width (two 360 x 480 views in 720 x 480, the right view the
# left's negative) and at full width (two 720 x 480 views in 1440 x 480).
ff -f lavfi -i "testsrc2=size=360x480:rate=30000/1001" -frames:v 10 \
  -filter_complex "[0:v]split[l][r];[r]negate[n];[l][n]hstack,setsar=1" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  "$out/stereo_half.mp4"
ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -frames:v 10 \
  -filter_complex "[0:v]split[l][r];[r]negate[n];[l][n]hstack,setsar=1" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  "$out/stereo_full.mp4"
