#!/usr/bin/env bash
# Makes the fixtures of the file reader tests with ffmpeg as the peer: audio
# files of every sample format and container our readers take, video files
# (uncompressed AVI, DV in AVI of both types, raw DV, DV with sound in its
# frames) with burnt-in frame
# numbers, and ffmpeg's own decode of each as raw samples or pixels.
# Usage: make_fixtures.sh OUT [--large]   (--large adds an AVI past 1 GB)
set -euo pipefail
out=${1:?output folder}
large=${2:-}
mkdir -p "$out"
rm -rf "$out/metasaved"  # what the metadata writer tests rewrote last time
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

tone="sine=frequency=997:sample_rate=48000:duration=2"
tone2="sine=frequency=441:sample_rate=48000:duration=2"
stereo=(-f lavfi -i "$tone" -f lavfi -i "$tone2" -filter_complex "[0:a][1:a]join=inputs=2:channel_layout=stereo[a]" -map "[a]")
six=(-f lavfi -i "$tone" -filter_complex "[0:a]volume=0.7,pan=5.1|FL=c0|FR=0.5*c0|FC=0.2*c0|LFE=0.1*c0|BL=0.3*c0|BR=0.4*c0[a]" -map "[a]")

# name, container options, codec, the raw form ffmpeg decodes it to
audio() {
  local name=$1 codec=$2 raw=$3; shift 3
  ff "${stereo[@]}" -c:a "$codec" "$@" "$out/$name"
  ff -i "$out/$name" -f "$raw" -c:a "pcm_$raw" "$out/$name.ref"
}
audio wav_u8.wav pcm_u8 u8
audio wav_s16.wav pcm_s16le s16le
audio wav_s24.wav pcm_s24le s24le
audio wav_s32.wav pcm_s32le s32le
audio wav_f32.wav pcm_f32le f32le
audio wav_f64.wav pcm_f64le f64le
audio rf64_s16.wav pcm_s16le s16le -rf64 always
audio w64_s24.w64 pcm_s24le s24le -f w64
audio aiff_s16.aif pcm_s16be s16le -f aiff
audio aiff_s24.aif pcm_s24be s24le -f aiff
audio aiff_s8.aif pcm_s8 u8 -f aiff
audio aifc_sowt.aif pcm_s16le s16le -f aiff
audio aifc_fl32.aif pcm_f32be f32le -f aiff
audio aifc_fl64.aif pcm_f64be f64le -f aiff
ff "${six[@]}" -c:a pcm_s24le "$out/wav_ext6.wav"
ff -i "$out/wav_ext6.wav" -f s24le -c:a pcm_s24le "$out/wav_ext6.wav.ref"
# BW64 is RF64 under another name.
cp "$out/rf64_s16.wav" "$out/bw64_s16.wav"
printf 'BW64' | dd of="$out/bw64_s16.wav" bs=1 conv=notrunc status=none
cp "$out/rf64_s16.wav.ref" "$out/bw64_s16.wav.ref"
# One minute of 48 kHz stereo for the benchmark.
ff -f lavfi -i "sine=frequency=997:sample_rate=48000:duration=60" -ac 2 -c:a pcm_s16le "$out/minute.wav"

font=$(ls /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 2>/dev/null || true)
numbers=""
[ -n "$font" ] && numbers=",drawtext=fontfile=$font:text='%{frame_num}':x=20:y=20:fontsize=48:fontcolor=white:box=1:boxcolor=black"

# Uncompressed AVI, and ffmpeg's decode of it top row first.
ff -f lavfi -i "testsrc2=size=320x240:rate=25$numbers" -frames:v 60 -c:v rawvideo -pix_fmt bgr24 -f avi "$out/rgb24.avi"
ff -i "$out/rgb24.avi" -f rawvideo -pix_fmt bgr24 "$out/rgb24.avi.ref"
ff -f lavfi -i "testsrc2=size=176x144:rate=30$numbers" -frames:v 40 -c:v rawvideo -pix_fmt bgra -f avi "$out/rgb32.avi"
ff -i "$out/rgb32.avi" -f rawvideo -pix_fmt bgra "$out/rgb32.avi.ref"

# DV: raw, in AVI with its audio beside it (type 2), and interleaved (type 1).
S="scale=in_range=full:out_range=full:flags=bicubic+full_chroma_int+accurate_rnd+bitexact"
# 625/50 DV carries its chroma per field: each field (one half of the deinterleaved
# picture) converted on its own, its edges repeated, then the fields woven back.
FIELDS="il=l=d:c=d,split[t][b];[t]crop=iw:ih/2:0:0,$S[tt];[b]crop=iw:ih/2:0:ih/2,$S[bb];[tt][bb]vstack,format=bgra,il=l=i:c=i:a=i"
for sys in 525 625; do
  if [ $sys = 525 ]; then pic="testsrc2=size=720x480:rate=30000/1001" pf=yuv411p conv="$S"
  else pic="testsrc2=size=720x576:rate=25" pf=yuv420p conv="$FIELDS"; fi
  ff -f lavfi -i "$pic$numbers" -f lavfi -i "sine=frequency=997:sample_rate=48000" -frames:v 120 -ac 2 \
     -c:v dvvideo -pix_fmt $pf -c:a pcm_s16le -shortest -f avi "$out/dv$sys.avi"
  ff -i "$out/dv$sys.avi" -map 0:v -c:v copy -f dv "$out/dv$sys.dv"
  ff -i "$out/dv$sys.avi" -map 0:a -f s16le -c:a pcm_s16le "$out/dv$sys.avi.pcm"
  ff -i "$out/dv$sys.dv" -vf "$conv,format=bgra" -f rawvideo -pix_fmt bgra "$out/dv$sys.ref"
  python3 "$(dirname "$0")/dv_type1.py" "$out/dv$sys.dv" "$out/dv${sys}_type1.avi"
  # The same pictures coded upper field first (only the frames' field bit
  # differs, so ffmpeg's decode is dv$sys.ref again).
  ff -f lavfi -i "$pic$numbers" -f lavfi -i "sine=frequency=997:sample_rate=48000" -frames:v 120 -ac 2 \
     -c:v dvvideo -pix_fmt $pf -top 1 -c:a pcm_s16le -shortest -f avi "$out/dv${sys}_upper.avi"
  ff -i "$out/dv${sys}_upper.avi" -map 0:v -c:v copy -f dv "$out/dv${sys}_upper.dv"
done
# The field order ffprobe reads in every frame of each DV file: "1" upper
# field first, "0" lower, "mixed" when the frames differ.
for f in "$out"/dv525*.dv "$out"/dv625*.dv "$out"/dv525*.avi "$out"/dv625*.avi; do
  orders=$(ffprobe -v error -select_streams v:0 -show_entries frame=top_field_first -of csv=p=0 "$f" | sort -u)
  [ "$(wc -l <<< "$orders")" -eq 1 ] || orders=mixed
  printf '%s\n' "$orders" > "$f.tff"
done

# DV with its sound in the frames, at every rate ffmpeg's DV writer takes for
# the system (525/60 only 48 kHz), raw and in a type-1 AVI, and ffmpeg's decode.
# The recording date in the frames is fixed, so that the files are the same on
# every machine and day.
for kind in 525_48000 625_48000 625_44100 625_32000; do
  sys=${kind%_*} rate=${kind#*_}
  if [ $sys = 525 ]; then pic="testsrc2=size=720x480:rate=30000/1001" pf=yuv411p
  else pic="testsrc2=size=720x576:rate=25" pf=yuv420p; fi
  ff -f lavfi -i "$pic" -f lavfi -i "sine=frequency=997:sample_rate=$rate:duration=3" \
     -f lavfi -i "sine=frequency=441:sample_rate=$rate:duration=3" \
     -filter_complex "[1:a][2:a]join=inputs=2:channel_layout=stereo[a]" -map 0:v -map "[a]" -frames:v 30 \
     -c:v dvvideo -pix_fmt $pf -c:a pcm_s16le -metadata creation_time=2020-01-01T00:00:00Z -f dv "$out/dva$kind.dv"
  ff -i "$out/dva$kind.dv" -f s16le -c:a pcm_s16le "$out/dva$kind.pcm"
  python3 "$(dirname "$0")/dv_type1.py" "$out/dva$kind.dv" "$out/dva${kind}_type1.avi"
done

if [ "$large" = --large ]; then
  # Past 1 GB the writer goes on in AVIX lists; frames on either side of the break are checked.
  ff -f lavfi -i "testsrc2=size=1920x1080:rate=25$numbers" -frames:v 200 -c:v rawvideo -pix_fmt bgr24 -f avi "$out/large.avi"
  for n in 0 150 199; do
    ff -i "$out/large.avi" -vf "select=eq(n\\,$n)" -frames:v 1 -f rawvideo -pix_fmt bgr24 "$out/large.$n.ref"
  done
fi
echo "fixtures in $out"
