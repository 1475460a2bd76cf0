#!/usr/bin/env bash
# Makes the DV fixtures of the interoperability tests with ffmpeg: DV files of a
# generated picture for both systems, with and without audio, the PCM that went in,
# and ffmpeg's own decode of the frames as raw BGRA.
set -euo pipefail
out=${1:?output folder}
frames=${2:-8}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

pic525="testsrc=size=720x480:rate=30000/1001"
pic625="testsrc=size=720x576:rate=25"

ff -f lavfi -i "$pic525" -frames:v "$frames" -c:v dvvideo -pix_fmt yuv411p -f dv "$out/v525.dv"
ff -f lavfi -i "$pic625" -frames:v "$frames" -c:v dvvideo -pix_fmt yuv420p -f dv "$out/v625.dv"
# With audio: a tone on the left, a different one on the right.
for sys in 525 625; do
  if [ $sys = 525 ]; then pic="$pic525:duration=0.3" pf=yuv411p; else pic="$pic625:duration=0.32" pf=yuv420p; fi
  ff -loglevel fatal -f lavfi -i "$pic" -f lavfi -i "sine=frequency=997:sample_rate=48000:duration=2" \
     -f lavfi -i "sine=frequency=441:sample_rate=48000:duration=2" \
     -filter_complex "[1:a][2:a]join=inputs=2:channel_layout=stereo[a]" -map 0:v -map "[a]" \
     -c:v dvvideo -pix_fmt $pf -c:a pcm_s16le -f dv "$out/av$sys.dv"
  # The PCM that went in, and ffmpeg's own reading of it out of the DV file.
  ff -f lavfi -i "sine=frequency=997:sample_rate=48000" -f lavfi -i "sine=frequency=441:sample_rate=48000" \
     -filter_complex "[0:a][1:a]join=inputs=2:channel_layout=stereo[a]" -map "[a]" -t 2 -f s16le -c:a pcm_s16le "$out/tone$sys.pcm"
  ff -i "$out/av$sys.dv" -map 0:a -f s16le -c:a pcm_s16le "$out/av$sys.pcm"
done
# ffmpeg's decode of the video, YCbCr passed at unit gain (no studio-range expansion),
# chroma replicated; 4:2:0 chroma is sited per field, so 625/50 converts field by field.
S="scale=in_range=full:out_range=full:flags=neighbor+full_chroma_int+accurate_rnd+bitexact"
ff -i "$out/v525.dv" -vf "$S,format=bgra" -f rawvideo -pix_fmt bgra "$out/v525.bgra"
ff -i "$out/v625.dv" -vf "il=l=d:c=d,$S,format=bgra,il=l=i:c=i:a=i" -f rawvideo -pix_fmt bgra "$out/v625.bgra"
# ffmpeg's decode as coded: its planes, no conversion.
ff -i "$out/v525.dv" -f rawvideo -pix_fmt yuv411p "$out/v525.yuv"
ff -i "$out/v625.dv" -f rawvideo -pix_fmt yuv420p "$out/v625.yuv"
echo "fixtures in $out"
