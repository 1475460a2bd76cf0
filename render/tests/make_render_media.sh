#!/usr/bin/env bash
# Makes the media of the render tests with ffmpeg: a DV AVI (625/50, with
# 48 kHz sound), an H.264 MP4, a PNG still and a 48 kHz stereo WAV of quiet
# noise, two seconds each. The pictures are softened as a camera's are, so
# that lossy coders are measured on pictures like those they are made for. Usage: make_render_media.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i "testsrc2=size=720x576:rate=25,gblur=sigma=2.5" -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 2 \
   -c:v dvvideo -pix_fmt yuv420p -top 0 -c:a pcm_s16le -ac 2 -f avi source_dv.avi
ff -f lavfi -i "testsrc=size=640x360:rate=25,gblur=sigma=2.5" -t 2 -c:v libx264 -g 25 -pix_fmt yuv420p source_h264.mp4
ff -f lavfi -i "smptebars=size=720x576,gblur=sigma=2.5" -frames:v 1 source_still.png
ff -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:sample_rate=48000:seed=67" -t 2 -ac 2 -c:a pcm_s16le source_noise.wav
