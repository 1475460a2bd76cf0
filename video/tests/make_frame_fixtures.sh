#!/usr/bin/env bash
# Makes the fixtures of the engine's frame-read tests with ffmpeg as the
# peer: a DV AVI (625/50, interlaced), H.264 MP4s at 25 and 29.97 frames a
# second, a numbered PNG run and a PNG still, each with a moving picture and
# ffmpeg's decode of every frame as raw BGRA rows top first; and damaged
# copies: a truncated MP4, a DV AVI with frames overwritten, a PNG cut in half.
# Usage: make_frame_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out/seq"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

font=$(fc-match -f '%{file}' monospace 2>/dev/null || true)
numbers=""
if [ -n "$font" ] && [ -f "$font" ]; then
  numbers=",drawtext=fontfile=$font:text=%{frame_num}:fontsize=40:fontcolor=white:box=1:boxcolor=black:x=8:y=8"
fi

# DV 625/50 in an AVI; ffmpeg's decode with its chroma as our reader places it (per
# field) and interpolates it (its scaler's cubic), YCbCr at unit gain.
S="scale=in_range=full:out_range=full:flags=bicubic+full_chroma_int+accurate_rnd+bitexact"
ff -f lavfi -i "testsrc2=size=720x576:rate=25$numbers" -frames:v 50 -c:v dvvideo -pix_fmt yuv420p \
   -top 1 -f avi dv625.avi
# 625/50 DV carries its chroma per field: each field (one half of the deinterleaved
# picture) converted on its own, its edges repeated, then the fields woven back.
ff -i dv625.avi -vf "il=l=d:c=d,split[t][b];[t]crop=iw:ih/2:0:0,$S[tt];[b]crop=iw:ih/2:0:ih/2,$S[bb];[tt][bb]vstack,format=bgra,il=l=i:c=i:a=i" -f rawvideo -pix_fmt bgra dv625.avi.bgra

# H.264 at 25 and 29.97 frames a second, key frames a second apart so that
# seeks cross groups of pictures.
# ffmpeg's decode to the engine's studio RGB: BT.601 at unit gain (in_range=full
# passes the codes as they are), chroma interpolated by its scaler's cubic.
Y="scale=in_color_matrix=bt601:in_range=full:out_range=full:flags=bicubic+full_chroma_int+accurate_rnd+bitexact,format=bgra"
# Computer RGB made studio RGB: to studio-range YCbCr, then back at unit gain.
STUDIO="scale=out_color_matrix=bt601:out_range=tv:flags=full_chroma_int+accurate_rnd+bitexact,format=yuv444p"
STUDIO="$STUDIO,scale=in_color_matrix=bt601:in_range=full:out_range=full:flags=full_chroma_int+accurate_rnd+bitexact,format=bgra"
ff -f lavfi -i "testsrc2=size=320x240:rate=25$numbers" -frames:v 100 -c:v libx264 -g 25 -pix_fmt yuv420p \
   h264_25.mp4
ff -f lavfi -i "testsrc2=size=320x240:rate=30000/1001$numbers" -frames:v 100 -c:v libx264 -g 30 -pix_fmt yuv420p \
   h264_2997.mp4
for f in h264_25.mp4 h264_2997.mp4; do
  ff -i "$f" -map 0:v -fps_mode passthrough -vf "$Y" -f rawvideo -pix_fmt bgra "$f.bgra"
  # At a half, a quarter and an eighth: ffmpeg's area average, which the
  # system decoder's reduced conversion makes.
  for d in 2 4 8; do
    ff -i "$f" -map 0:v -fps_mode passthrough \
       -vf "scale=$((320 / d)):$((240 / d)):in_color_matrix=bt601:in_range=full:out_range=full:flags=area+full_chroma_int+accurate_rnd+bitexact,format=bgra" \
       -f rawvideo -pix_fmt bgra "$f.area$d.bgra"
  done
done

# A numbered PNG run and a still.
ff -f lavfi -i "testsrc2=size=160x120:rate=25$numbers" -frames:v 30 -start_number 1 seq/f%04d.png
: > seq.bgra
for i in $(seq -f '%04g' 1 30); do
  ff -i "seq/f$i.png" -vf "$STUDIO" -f rawvideo -pix_fmt bgra - >> seq.bgra
done
ff -f lavfi -i "testsrc2=size=96x60:rate=1" -frames:v 1 -pix_fmt rgb24 still.png
ff -i still.png -vf "$STUDIO" -f rawvideo -pix_fmt bgra still.png.bgra

# Raw YUV frames of the layouts readers may deliver, and ffmpeg's BGRA of each
# in studio RGB (unit gain: in_range=full passes the codes as they are; chroma
# interpolated by its scaler; BT.601 below 720 lines, BT.709 from 720 on).
yuv() {
  local name=$1 size=$2 pix=$3 matrix=$4
  ff -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v 1 -pix_fmt "$pix" -f rawvideo "$name.src"
  ff -f rawvideo -pix_fmt "$pix" -s "$size" -i "$name.src" \
     -vf "scale=in_color_matrix=$matrix:in_range=full:out_range=full:flags=bilinear+full_chroma_int+accurate_rnd+bitexact,format=bgra" \
     -f rawvideo "$name.bgra"
}
yuv uyvy 320x240 uyvy422 bt601
yuv yuyv 320x240 yuyv422 bt601
yuv i420 320x240 yuv420p bt601
yuv hd_i420 1280x720 yuv420p bt709
yuv v210 320x240 yuv422p10le bt601
mv uyvy.src uyvy.raw; mv yuyv.src yuyv.raw; mv i420.src i420.raw; mv hd_i420.src hd_i420.raw
ff -f rawvideo -pix_fmt yuv422p10le -s 320x240 -i v210.src -c:v v210 -f rawvideo v210.raw
rm v210.src

# Damaged media.
size=$(stat -c %s h264_25.mp4)
head -c $((size / 2)) h264_25.mp4 > truncated.mp4
# The same with its index in front, so that the half that is left opens and
# its later frames are missing.
ff -i h264_25.mp4 -c copy -movflags +faststart faststart.mp4
fsize=$(stat -c %s faststart.mp4)
head -c $((fsize / 2)) faststart.mp4 > truncated_indexed.mp4
rm faststart.mp4
cp dv625.avi damaged_dv.avi
# Three stretches of every frame's worth of bytes overwritten inside the picture data.
for at in 400000 1200000 2000000; do
  head -c 60000 /dev/zero | tr '\0' '\377' | dd of=damaged_dv.avi bs=1 seek=$at conv=notrunc status=none
done
psize=$(stat -c %s still.png)
head -c $((psize / 2)) still.png > half.png
echo "fixtures in $out"
