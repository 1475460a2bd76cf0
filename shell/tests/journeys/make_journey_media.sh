#!/usr/bin/env bash
# Makes the media the journeys open, drop and play, with ffmpeg as a user's
# camera or recorder would: a 48 kHz stereo WAV, an H.264 and AAC MP4 and a DV
# file with its sound, each two seconds long.
# Usage: make_journey_media.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -ac 2 -c:a pcm_s16le "$out/tone.wav"
ff -f lavfi -i "testsrc=size=320x240:rate=30:duration=2" -f lavfi -i "sine=frequency=300:sample_rate=48000:duration=2" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$out/clip.mp4"
ff -f lavfi -i "testsrc=size=720x480:rate=30000/1001:duration=2" -f lavfi -i "sine=frequency=500:sample_rate=48000:duration=2" \
  -target ntsc-dv -ac 2 -shortest "$out/clip.dv"
# The render journeys' sources, one second each of detailed moving pictures:
# a 525/60 and a 625/50 DV clip with sound, a 1080p25 H.264 clip with AAC and
# a 1280 x 720 still.
ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=1" -f lavfi -i "sine=frequency=500:sample_rate=48000:duration=1" \
  -target ntsc-dv -ac 2 -shortest "$out/render_ntsc.dv"
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=1" -f lavfi -i "sine=frequency=600:sample_rate=48000:duration=1" \
  -target pal-dv -ac 2 -shortest "$out/render_pal.dv"
ff -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=1" -f lavfi -i "sine=frequency=300:sample_rate=48000:duration=1" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$out/render_hd.mp4"
ff -f lavfi -i "mandelbrot=size=1280x720" -frames:v 1 "$out/render_still.png"
