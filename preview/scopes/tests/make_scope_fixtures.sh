#!/usr/bin/env bash
# The scopes tests' peer images: one detailed 1080p frame (a photograph) as raw
# BGRA, and ffmpeg's vectorscope, luminance waveform and RGB parade of it in
# full range without graticules, as raw planes.
# Usage: make_scope_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
[ -f "$out/parade.gbrp" ] && exit 0
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
photo=/usr/share/backgrounds/Painting-Colors_by__herobrine7gamer.jpg
if [ -f "$photo" ]; then
  ff -i "$photo" -vf "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080,setsar=1" \
     -frames:v 1 "$out/frame.png"
else
  # Without the photograph: ffmpeg's own detailed test picture.
  ff -f lavfi -i "testsrc2=s=1920x1080" -frames:v 1 "$out/frame.png"
fi
ff -i "$out/frame.png" -pix_fmt bgra -f rawvideo "$out/frame.bgra"
full="scale=out_range=full:out_color_matrix=bt601,format=yuvj444p"
ff -i "$out/frame.png" -vf "$full,vectorscope=m=gray:i=${SCOPE_VS_INTENSITY:-0.004}:b=0:g=none,extractplanes=y" \
   -frames:v 1 -f rawvideo -pix_fmt gray "$out/vs.gray"
ff -i "$out/frame.png" -vf "$full,waveform=m=column:d=overlay:c=1:g=none:f=lowpass:i=${SCOPE_WF_INTENSITY:-0.03},extractplanes=y" \
   -frames:v 1 -f rawvideo -pix_fmt gray "$out/wf.gray"
ff -i "$out/frame.png" -vf "format=gbrp,waveform=m=column:d=parade:c=7:g=none:f=lowpass:i=${SCOPE_WF_INTENSITY:-0.03}" \
   -frames:v 1 -f rawvideo -pix_fmt gbrp "$out/parade.gbrp"
