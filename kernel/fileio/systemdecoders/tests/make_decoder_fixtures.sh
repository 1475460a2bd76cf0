#!/usr/bin/env bash
# Makes the fixtures of the system decoder tests with ffmpeg: compressed files
# of a moving test picture with its frame number burnt in and of sine tones,
# stills, and ffmpeg's own decode of each (video as raw BGRA, audio as raw
# 32-bit float), which the tests compare with ours.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

size=320x240
rate=25
seconds=4
# The frame number on the picture; testsrc's own counter where no font is at hand.
font=$(fc-match -f '%{file}' monospace 2>/dev/null || true)
if [ -n "$font" ] && [ -f "$font" ]; then
  pic="testsrc2=size=$size:rate=$rate:duration=$seconds,drawtext=fontfile=$font:text=%{frame_num}:fontsize=40:fontcolor=white:box=1:boxcolor=black:x=8:y=8"
else
  pic="testsrc=size=$size:rate=$rate:duration=$seconds"
fi
tone="sine=frequency=440:sample_rate=48000:duration=$seconds"
tone2="sine=frequency=1000:sample_rate=48000:duration=$seconds"
stereo=(-f lavfi -i "$tone" -f lavfi -i "$tone2" -filter_complex "[1:a][2:a]join=inputs=2:channel_layout=stereo[a]")

# Key frames a second apart, so that seeks cross groups of pictures.
ff -f lavfi -i "$pic" "${stereo[@]}" -map 0:v -map "[a]" -c:v libx264 -g $rate -pix_fmt yuv420p \
   -c:a aac -b:a 192k h264_aac.mp4
ff -f lavfi -i "$pic" "${stereo[@]}" -map 0:v -map "[a]" -c:v libvpx -g $rate -b:v 2M -pix_fmt yuv420p \
   -c:a libvorbis vp8_vorbis.webm
ff -f lavfi -i "$pic" "${stereo[@]}" -map 0:v -map "[a]" -c:v libvpx-vp9 -g $rate -b:v 2M -pix_fmt yuv420p \
   -c:a libopus opus_vp9.webm
ff -f lavfi -i "$pic" -c:v mjpeg -q:v 2 -pix_fmt yuvj420p mjpeg.avi
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=$seconds" \
   -filter_complex "[0:a][1:a]join=inputs=2:channel_layout=stereo[a]" -map "[a]" -c:a libmp3lame -b:a 192k tone.mp3

# Two places of one file read at once: 30 frames a second (the frames' times
# fall between 100-ns units), a single key frame, and a tone in noise, whose
# noise the AAC encoder codes as noise of a level for the decoder to draw.
ff -f lavfi -i "testsrc2=size=160x120:rate=30:duration=3" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=3" \
   -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:sample_rate=48000:duration=3:seed=7" \
   -filter_complex "[1:a][2:a]amix=inputs=2,aformat=channel_layouts=stereo[a]" -map 0:v -map "[a]" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 96k places30.mp4

# A detailed 1080p clip without colour tags (BT.601 to ffmpeg), for the chroma
# upsampling.
ff -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=0.2" -c:v libx264 -preset veryfast -pix_fmt yuv420p h264_hd.mp4

# Clips whose widths pad a planar picture's chroma rows otherwise than half
# its luma rows (widths 2, 4 and 6 past a multiple of 8).
for w in 162 164 166; do
  ff -f lavfi -i "testsrc2=size=${w}x120:rate=25:duration=0.2" -c:v libx264 -preset veryfast -pix_fmt yuv420p "h264_w$w.mp4"
done

# ffmpeg's decode of every frame to computer RGB, chroma interpolated by its
# scaler's default cubic over every pixel, and of every sample.
S="scale=in_color_matrix=bt601:flags=bicubic+full_chroma_int+accurate_rnd+bitexact,format=bgra"
for f in h264_aac.mp4 vp8_vorbis.webm opus_vp9.webm mjpeg.avi h264_hd.mp4 h264_w162.mp4 h264_w164.mp4 h264_w166.mp4; do
  ff -i "$f" -map 0:v -fps_mode passthrough -vf "$S" -f rawvideo -pix_fmt bgra "$f.bgra"
done
for f in h264_aac.mp4 vp8_vorbis.webm opus_vp9.webm tone.mp3; do
  ff -i "$f" -map 0:a -c:a pcm_f32le -f f32le "$f.f32"
done

# ffmpeg's area average of the first frame of the 1080p clip and of a still
# at a half, a quarter and an eighth of their size, for the reduced reads.
ff -f lavfi -i "testsrc2=size=320x240:rate=1" -frames:v 1 -pix_fmt rgb24 still_320.png
for d in 2 4 8; do
  ff -i h264_hd.mp4 -frames:v 1 \
     -vf "scale=$((1920 / d)):$((1080 / d)):in_color_matrix=bt601:flags=area+full_chroma_int+accurate_rnd+bitexact,format=bgra" \
     -f rawvideo -pix_fmt bgra "h264_hd.mp4.area$d.bgra"
  ff -i still_320.png -vf "scale=$((320 / d)):$((240 / d)):flags=area+accurate_rnd+bitexact,format=bgra" \
     -f rawvideo -pix_fmt bgra "still_320.png.area$d.bgra"
done

# Stills: a picture with an alpha ramp, and its frame in each format.
ff -f lavfi -i "testsrc2=size=97x61:rate=1,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'" -frames:v 1 still_alpha.png
ff -f lavfi -i "testsrc2=size=97x61:rate=1" -frames:v 1 -pix_fmt rgb24 still.png
ff -i still.png -pix_fmt bgr24 still.bmp
ff -i still.png -pix_fmt rgb24 -compression_algo lzw still.tiff
ff -i still.png -q:v 2 still.jpg
ff -i still.png -vf "split[a][b];[a]palettegen=max_colors=256[p];[b][p]paletteuse=dither=none" still.gif
for f in still_alpha.png still.png still.bmp still.tiff still.jpg still.gif; do
  ff -i "$f" -f rawvideo -pix_fmt bgra "$f.bgra"
done
# Files the file-I/O manager must give to the right plug-in: our own formats,
# further compressed ones, and copies under another format's extension.
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a pcm_s16le tone.wav
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a pcm_s16be -f aiff tone.aif
ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 5 -c:v rawvideo -pix_fmt bgr24 -f avi rgb.avi
ff -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v 3 -c:v dvvideo -pix_fmt yuv420p -f dv clip.dv
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a aac -f adts tone.aac
ff -i h264_aac.mp4 -c copy h264_aac.mkv
# AAC alone, of detailed content (pink noise, two channels apart), in MP4 and
# ADTS, with ffmpeg's decode of every sample, to the tracks' last.
ff -f lavfi -i "anoisesrc=d=2:c=pink:r=48000:a=0.3:seed=11" -f lavfi -i "anoisesrc=d=2:c=white:r=48000:a=0.2:seed=12" \
   -filter_complex "[0:a][1:a]join=inputs=2:channel_layout=stereo[a]" -map "[a]" -c:a aac -b:a 192k noise_aac.m4a
ff -i noise_aac.m4a -c copy -f adts noise_aac.aac
# The tones' track of the H.264 film as ADTS: coded without noise bands, so
# that every decoder decodes its very samples.
ff -i h264_aac.mp4 -map 0:a -c copy -f adts tones_aac.aac
ff -i noise_aac.m4a -c copy noise_aac.mka
for f in noise_aac.m4a noise_aac.aac tones_aac.aac noise_aac.mka h264_aac.mkv; do
  ff -i "$f" -map 0:a -c:a pcm_f32le -f f32le "$f.f32"
done
# H.264 of non-square pixels: NTSC DV's 10:11 in MP4 and 40:33 in a QuickTime
# file, each recorded in the track's "pasp" box.
ff -f lavfi -i "testsrc2=size=160x120:rate=25" -frames:v 2 -vf setsar=10/11 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p sar10_11.mp4
ff -f lavfi -i "testsrc2=size=160x120:rate=25" -frames:v 2 -vf setsar=40/33 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p sar40_33.mov
# The same shapes named only by the H.264 streams themselves, as cameras
# write them: the "pasp" box made a "free" box of the same size. 40:33 in a
# High profile stream (the VUI's table entry) and 59:54 in a Baseline one
# (the VUI's own width and height).
ff -f lavfi -i "testsrc2=size=160x120:rate=25" -frames:v 2 -vf setsar=40/33 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p sar40_33_stream.mp4
ff -f lavfi -i "testsrc2=size=160x120:rate=25" -frames:v 2 -vf setsar=59/54 -c:v libx264 -profile:v baseline \
   -preset ultrafast -pix_fmt yuv420p sar59_54_stream.mp4
for f in sar40_33_stream.mp4 sar59_54_stream.mp4; do
  python3 -c 'import sys; p = sys.argv[1]; d = open(p, "rb").read(); assert d.count(b"pasp") == 1
open(p, "wb").write(d.replace(b"pasp", b"free"))' "$f"
done
cp h264_aac.mp4 mp4_named.wav
cp tone.wav wav_named.mp3
cp still.png png_named.jpg
cp tone.mp3 mp3_named.png
cp clip.dv dv_named.mp4
# A DV film in AVI (type 2: its sound in a stream of its own), for damaged
# copies our own reader refuses.
ff -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" -frames:v 4 \
   -map 0:v -map 1:a -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -shortest -f avi dv.avi
# The worst of its damaged copies: cut inside the first frame, they stall
# Media Foundation under Wine.
n=1
for keep in 2500 11500 14500 17500 20500; do
  head -c $keep dv.avi > dv_cut_$n.avi
  n=$((n + 1))
done
# An empty file, a text file named as a film, and the header of an MP4 alone.
: > empty.mp4
echo "not a film at all" > text.mp4
head -c 2048 h264_aac.mp4 > header_only.mp4
echo "fixtures in $out"
