#!/usr/bin/env bash
# Makes the media of the compositing journey with ffmpeg: two NTSC DV clips of
# one second whose picture stays still, a detailed test picture and the same
# picture mirrored and negated (in RGB, so that its colours stay inside RGB).
# Usage: make_compositing_media.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
still="testsrc2=size=720x480:rate=30000/1001,trim=end_frame=1,loop=loop=29:size=1:start=0"
ff -f lavfi -i "$still" -c:v dvvideo -pix_fmt yuv411p -f dv "$out/blend_below.dv"
ff -f lavfi -i "$still,format=rgb24,hflip,negate" -c:v dvvideo -pix_fmt yuv411p -f dv "$out/blend_above.dv"
