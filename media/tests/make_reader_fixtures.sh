#!/usr/bin/env bash
# Makes the fixtures of the media reader tests with ffmpeg as the peer:
# numbered PNG and JPEG runs (a gap, a number that grows a digit, a missing
# first image, a run longer than the open-image cap), some PNGs also decoded
# by ffmpeg to raw BGRA; WAV and uncompressed AVI sources for sub-clips and
# spanned clips; MP3 and AAC copies of a tone for the audio proxies; NTSC
# video with line-21 captions and ffmpeg's decode of them.
# Usage: make_reader_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out/seq"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
pic="testsrc=size=64x48:rate=25"

# a0001.png ... a0040.png with a0005.png missing (a gap).
ff -f lavfi -i "$pic" -frames:v 40 -start_number 1 seq/a%04d.png
rm seq/a0005.png
# c8.png ... c11.png: no padding, the number grows a digit.
ff -f lavfi -i "$pic" -frames:v 4 -start_number 8 seq/c%d.png
# d0002.png ... d0005.png: the first image d0001.png is missing.
ff -f lavfi -i "$pic" -frames:v 5 -start_number 1 seq/d%04d.png
rm seq/d0001.png
# shot099.jpg ... shot101.jpg.
ff -f lavfi -i "$pic" -frames:v 3 -start_number 99 -q:v 3 seq/shot%03d.jpg
# ffmpeg's decode of the images the tests compare pixel for pixel.
for f in seq/a0001.png seq/a0004.png seq/a0006.png seq/a0040.png; do
  ff -i "$f" -f rawvideo -pix_fmt bgra "$f.bgra"
done

tone="sine=frequency=997:sample_rate=48000:duration=3"
tone2="sine=frequency=441:sample_rate=48000:duration=3"
ff -f lavfi -i "$tone" -f lavfi -i "$tone2" \
   -filter_complex "[0:a][1:a]join=inputs=2:channel_layout=stereo[a]" -map "[a]" -c:a pcm_s16le tone.wav
ff -f lavfi -i "sine=frequency=220:sample_rate=48000:duration=2" -c:a pcm_s16le part2.wav
ff -f lavfi -i "$pic" -t 4 -c:v rawvideo -pix_fmt bgr24 video.avi
ff -f lavfi -i "testsrc2=size=64x48:rate=25" -t 2 -c:v rawvideo -pix_fmt bgr24 video2.avi
# Compressed audio the system decoders read, for the audio proxies.
ff -i tone.wav -c:a libmp3lame -b:a 192k tone.mp3
ff -i tone.wav -c:a aac -b:a 160k tone.m4a
# NTSC video with line-21 captions in its first rows, and ffmpeg's decode of
# each field's row ("frame pair" per line).
python3 "$here/line21_frames.py" |
  ff -f rawvideo -pix_fmt bgr24 -s 720x486 -r 30000/1001 -i - -c:v rawvideo -pix_fmt bgr24 line21.avi
ff -i line21.avi -vf "format=gray,readeia608,metadata=mode=print:file=eia608.txt" -f null -
awk '/^frame:/{split($1,f,":")} /readeia608\.[0-9]+\.cc=/{split($0,c,"=0x")} /readeia608\.[0-9]+\.line=1$/{print f[2], c[2]}' \
  eia608.txt > line21_field1.txt
awk '/^frame:/{split($1,f,":")} /readeia608\.[0-9]+\.cc=/{split($0,c,"=0x")} /readeia608\.[0-9]+\.line=2$/{print f[2], c[2]}' \
  eia608.txt > line21_field2.txt
