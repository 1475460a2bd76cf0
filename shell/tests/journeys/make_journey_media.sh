#!/usr/bin/env bash
# Makes the media the journeys open, drop and play, with ffmpeg as a user's
# camera or recorder would: a 48 kHz stereo WAV, an H.264 and AAC MP4 and a DV
# file with its sound, each two seconds long, with sox's conversion of the
# WAV at twice its amplitude to 44.1 kHz; tones from 1 kHz to 20 kHz at
# 48 kHz with sox's conversion of them to 44.1 kHz (raw 32-bit floats); and
# AAC noise at 48 kHz with sox's conversion of ffmpeg's decode of it; and a
# 1 kHz sine at 44.1 kHz with sox's conversions of it to 32, 44.1, 48 and 96 kHz.
# Usage: make_journey_media.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -ac 2 -c:a pcm_s16le "$out/tone.wav"
# The same tone in an AIFF file, for the Trimmer's markers saved into one.
ff -i "$out/tone.wav" -c:a pcm_s16be "$out/tone.aif"
# The tone at twice its amplitude in a 44.1 kHz project, as sox makes it.
sox "$out/tone.wav" -t raw -e floating-point -b 32 "$out/tone.vol2.sox44.f32" vol 2 rate -v 44100
# A tone eight seconds long at a new project's 44.1 kHz, for a play whose
# mix changes while it runs, and its samples as sox reads them.
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=8" -ac 2 -c:a pcm_s16le "$out/tone8.wav"
sox "$out/tone8.wav" -t raw -e floating-point -b 32 "$out/tone8.sox.f32"
# A 1 kHz sine three seconds long at 44.1 kHz, for projects at that and
# other rates played in real time, and its samples as sox takes them to each.
ff -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=3" -ac 2 -c:a pcm_s16le "$out/sine1k.wav"
for rate in 32000 44100 48000 96000; do
  sox "$out/sine1k.wav" -t raw -e floating-point -b 32 "$out/sine1k.sox$rate.f32" rate -v "$rate"
done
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
# A wide (2.35:1) H.264 clip, kept at its aspect between bars in a 16:9 frame.
ff -f lavfi -i "testsrc2=size=1280x544:rate=25:duration=1" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  "$out/render_wide.mp4"
# H.264 clips of NTSC's 720 x 480 frame at non-square pixels (10:11, 40:33),
# their shape recorded in the MP4 file as a camera records it.
for sar in 10_11 40_33; do
  ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001" -frames:v 10 -vf "setsar=${sar/_//}" -c:v libx264 \
    -preset veryfast -pix_fmt yuv420p "$out/render_sar$sar.mp4"
done
# The 10:11 clip with its shape named by the H.264 stream alone: the "pasp"
# box made a "free" box of the same size.
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); assert d.count(b"pasp") == 1
open(sys.argv[2], "wb").write(d.replace(b"pasp", b"free"))' "$out/render_sar10_11.mp4" "$out/render_sar10_11_stream.mp4"
ff -f lavfi -i "mandelbrot=size=1280x720" -frames:v 1 "$out/render_still.png"
# A still of 75 % colour bars, for the vectorscope.
ff -f lavfi -i "smptebars=size=720x480" -frames:v 1 "$out/bars75.png"
# ffmpeg's decode of it, the peer of the Red-Eye Reduction window's picture.
ff -i "$out/bars75.png" -f rawvideo -pix_fmt rgb24 "$out/bars75.ffmpeg.rgb"
# A still of the media pool's thumbnail size with alpha (its left third
# transparent, middle third half so, right third opaque), and ffmpeg's
# composition of it over a checkerboard of 8-pixel squares of 80 % and 60 %
# grey, the peer of its thumbnail.
ff -f lavfi -i "color=c=black:size=96x72,format=rgba,geq=r=200:g=40:b=20:a='if(lt(X,32),0,if(lt(X,64),128,255))'" \
  -frames:v 1 "$out/cutout.png"
checker="if(mod(floor(X/8)+floor(Y/8),2),153,204)"
ff -f lavfi -i "color=c=black:size=96x72,format=rgb24,geq=r='$checker':g='$checker':b='$checker'" -i "$out/cutout.png" \
  -filter_complex "[0:v][1:v]overlay=format=rgb,format=rgb24" -frames:v 1 -f rawvideo -pix_fmt rgb24 \
  "$out/cutout.checkers.ffmpeg.rgb"
# A portrait still of four coloured quarters, and ffmpeg's turns of it a
# quarter clockwise and counterclockwise: the 96 x 72 pictures the pool's
# thumbnail of it shows once it is rotated either way.
quarters="if(lt(Y,48),if(lt(X,36),220,30),if(lt(X,36),40,230))"
ff -f lavfi -i "color=c=black:size=72x96,format=rgb24,geq=r='$quarters':g='if(lt(Y,48),60,200)':b='if(lt(X,36),40,210)'" \
  -frames:v 1 "$out/quarters.png"
ff -i "$out/quarters.png" -vf "transpose=clock,format=rgb24" -f rawvideo -pix_fmt rgb24 "$out/quarters.clock.ffmpeg.rgb"
ff -i "$out/quarters.png" -vf "transpose=cclock,format=rgb24" -f rawvideo -pix_fmt rgb24 "$out/quarters.cclock.ffmpeg.rgb"
tones="0.05*(sin(2*PI*1000*t)+sin(2*PI*6000*t)+sin(2*PI*12000*t)+sin(2*PI*16000*t)+sin(2*PI*17000*t)"
tones="$tones+sin(2*PI*18000*t)+sin(2*PI*19000*t)+sin(2*PI*19500*t)+sin(2*PI*20000*t))"
ff -f lavfi -i "aevalsrc=$tones|$tones:s=48000:d=2" -c:a pcm_s16le "$out/tones48.wav"
sox "$out/tones48.wav" -t raw -e floating-point -b 32 "$out/tones48.sox44.f32" rate -v 44100
ff -f lavfi -i "anoisesrc=d=2:c=pink:r=48000:a=0.3:seed=5" -ac 2 -c:a aac -b:a 192k "$out/noise48.m4a"
ff -i "$out/noise48.m4a" -c:a pcm_f32le -f f32le "$out/noise48.ffmpeg.f32"
# The H.264 clip in Matroska with the AAC noise for its sound.
ff -i "$out/clip.mp4" -i "$out/noise48.m4a" -map 0:v -map 1:a -c copy "$out/clip_noise.mkv"
sox -t raw -r 48000 -c 2 -e floating-point -b 32 "$out/noise48.ffmpeg.f32" \
  -t raw -e floating-point -b 32 "$out/noise48.sox44.f32" rate -v 44100
