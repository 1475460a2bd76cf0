#!/usr/bin/env bash
# Makes the media of the compositing and motion journeys with ffmpeg: two NTSC DV clips of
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
# An NTSC DV clip whose two fields differ, as a fast movement leaves them:
# across the frame the upper field's rows ramp up, the lower field's down
# (in other colours), each field the same from row to row, coded field by
# field.
ff -f lavfi -i "color=c=black:s=720x480:r=30000/1001:d=1,format=yuv444p,geq=lum='if(mod(Y\,2)\,235-X*219/W\,16+X*219/W)':cb='if(mod(Y\,2)\,96\,160)':cr='if(mod(Y\,2)\,160\,96)',format=yuv411p" \
  -c:v dvvideo -flags +ildct -f dv "$out/fields.dv"
