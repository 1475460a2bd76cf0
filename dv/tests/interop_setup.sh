#!/usr/bin/env bash
# Makes the sources of the DV interoperability tests with ffmpeg: picture
# sequences as raw BGRA, ffmpeg's own DV encodes of them, and raw PCM audio.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 30 -pix_fmt bgra -f rawvideo src525.bgra
ff -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 25 -pix_fmt bgra -f rawvideo src625.bgra
ff -f rawvideo -pix_fmt bgra -s 720x480 -r 30000/1001 -i src525.bgra -c:v dvvideo -pix_fmt yuv411p -f dv peer525.dv
ff -f rawvideo -pix_fmt bgra -s 720x576 -r 25 -i src625.bgra -c:v dvvideo -pix_fmt yuv420p -f dv peer625.dv
# Two seconds of two different tones per channel, at full scale and near it.
ff -f lavfi -i "aevalsrc=0.99*sin(2*PI*440*t)|0.7*sin(2*PI*1234*t)+0.2*sin(2*PI*50*t):s=48000:d=2" -f s16le -acodec pcm_s16le src48.s16
ff -f lavfi -i "aevalsrc=0.99*sin(2*PI*440*t)|0.7*sin(2*PI*1234*t)+0.2*sin(2*PI*50*t):s=32000:d=2" -f s16le -acodec pcm_s16le src32.s16
ls -l
