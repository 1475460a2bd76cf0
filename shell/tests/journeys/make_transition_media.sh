#!/usr/bin/env bash
# Makes the media of the transition journey with ffmpeg: two NTSC DV clips of
# two seconds whose picture stays still (colour bars, and the same bars
# brighter), and ffmpeg's decode of each clip's first frame as raw 24-bit RGB
# (720 x 480, top row first), the pictures the journey mixes its expected
# crossfade from.
# Usage: make_transition_media.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i "smptebars=size=720x480:rate=30000/1001:duration=2" \
  -f lavfi -i "sine=frequency=500:sample_rate=48000:duration=2" -target ntsc-dv -ac 2 -shortest "$out/bars.dv"
ff -f lavfi -i "smptebars=size=720x480:rate=30000/1001:duration=2,eq=brightness=0.2" \
  -f lavfi -i "sine=frequency=700:sample_rate=48000:duration=2" -target ntsc-dv -ac 2 -shortest "$out/brighter.dv"
# Two PAL DV clips of three seconds of detailed moving pictures, the second
# the first turned and negated (in RGB, so that its colours stay inside RGB),
# for the crossfade against ffmpeg's xfade.
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=3" \
  -f lavfi -i "sine=frequency=500:sample_rate=48000:duration=3" -target pal-dv -ac 2 -shortest "$out/xfade_a.dv"
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=3,format=rgb24,hflip,negate" \
  -f lavfi -i "sine=frequency=700:sample_rate=48000:duration=3" -target pal-dv -ac 2 -shortest "$out/xfade_b.dv"
# A 1080p25 H.264 clip of three seconds, the second clip's pictures at the
# high-definition size, for the crossfade from H.264 into a DV clip (no
# sound: the media are as long as their pictures, which an event longer
# than them repeats).
ff -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=3,format=rgb24,hflip,negate" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -an "$out/xfade_hd.mp4"
for clip in bars brighter; do
  ff -i "$out/$clip.dv" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$out/$clip.rgb"
done
