#!/usr/bin/env bash
# Makes the video elementary streams the MPEG readers walk, with ffmpeg as
# another encoder makes them: MPEG-1 with B-pictures, progressive MPEG-2
# with B-pictures, interlaced MPEG-2 (field DCT and field prediction, top
# field first), one that starts with zero bytes and film flagged for 3:2
# pulldown; beside each, ffprobe's count of its pictures and of each picture
# type ("pictures I P B") and each picture's type and fields.
# Usage: make_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
# One encoding thread: ffmpeg's slice threads change where the pictures of a
# program stream fall among its packets, and the packet tables below are read
# from the same files, but the stream must not depend on the machine.
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "${@:1:$#-1}" -threads 1 "${@: -1}"; }
src="testsrc2=size=352x288:rate=25:duration=2"
ff -f lavfi -i "$src" -c:v mpeg1video -bf 2 -g 12 -b:v 1500k "$out/mpeg1.m1v"
ff -f lavfi -i "$src" -c:v mpeg2video -bf 2 -g 12 -b:v 3M "$out/progressive.m2v"
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=2" -vf "setfield=tff" -c:v mpeg2video -bf 2 -g 15 \
  -flags +ilme+ildct -top 1 -b:v 6M "$out/interlaced.m2v"
{ head -c 7 /dev/zero; cat "$out/progressive.m2v"; } > "$out/leadingzeros.m2v"
# Film with 3:2 pulldown flags: ffmpeg's progressive stream at 24,000/1,001
# (no B-pictures) flagged as soft telecine flags it, an interlaced sequence
# at 30,000/1,001 whose pictures last three fields and two in turn.
ff -f lavfi -i "testsrc2=size=352x288:rate=24000/1001:duration=2" -c:v mpeg2video -bf 0 -g 12 -b:v 3M "$out/film24.m2v"
python3 "$(dirname "${BASH_SOURCE[0]}")/flag_pulldown.py" "$out/film24.m2v" "$out/pulldown.m2v"
# Beside each, ffprobe's "pictures I P B" and each picture's "type fields" in
# the order shown (fields: two plus ffprobe's repeat_pict).
for f in mpeg1.m1v progressive.m2v interlaced.m2v leadingzeros.m2v pulldown.m2v; do
  ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of default=noprint_wrappers=1 "$out/$f" |
    awk -F= '$1 == "pict_type" {n++; c[$2]++} END {printf "%d %d %d %d\n", n, c["I"], c["P"], c["B"]}' > "$out/$f.types"
  ffprobe -v error -select_streams v:0 -show_entries frame=pict_type,repeat_pict -of default=noprint_wrappers=1 "$out/$f" |
    awk -F= '$1 == "pict_type" {t = $2} $1 == "repeat_pict" {print t, 2 + $2}' > "$out/$f.fields"
done
# Program streams: a DVD's (-f vob: MPEG-2 with B-pictures, LPCM sound) and
# an MPEG-1 system stream (-f mpeg, Layer II sound); beside each the picture
# counts and ffprobe's video packets that carry their own time stamps, "pts
# dts flags" in 90 kHz ticks (a picture that starts in a packet after another
# picture's start has none in the file: ffprobe would work one out for it).
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=3" -f lavfi -i "sine=frequency=440:duration=3:sample_rate=48000" \
  -c:v mpeg2video -bf 2 -g 12 -b:v 6M -c:a pcm_s16be -ac 2 -f vob "$out/vob.mpg" 2>/dev/null
ff -f lavfi -i "testsrc2=size=352x288:rate=25:duration=3" -f lavfi -i "sine=duration=3" \
  -c:v mpeg1video -bf 2 -g 12 -b:v 1500k -c:a mp2 -f mpeg "$out/mpeg1.mpg"
# A DVD's program stream with navigation packs (-f dvd) and AC-3 sound.
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=2" -f lavfi -i "sine=frequency=440:duration=2:sample_rate=48000" \
  -c:v mpeg2video -bf 2 -g 12 -b:v 4M -c:a ac3 -b:a 192k -f dvd "$out/dvd.vob" 2>/dev/null
for f in vob.mpg mpeg1.mpg dvd.vob; do
  ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of default=noprint_wrappers=1 "$out/$f" |
    awk -F= '$1 == "pict_type" {n++; c[$2]++} END {printf "%d %d %d %d\n", n, c["I"], c["P"], c["B"]}' > "$out/$f.types"
  ffprobe -v error -fflags +nofillin -select_streams v:0 -show_entries packet=pts,dts,flags -of csv=p=0 "$out/$f" |
    awk -F, '$1 != "N/A" {print $1, $2, $3}' > "$out/$f.packets"
done
# Their sound as ffmpeg reads it: the DVD's LPCM decoded to big-endian
# 16-bit samples, the MPEG-1 stream's Layer II frames copied out, and
# ffprobe's "sample_rate bit_rate first_pts" of each.
ff -i "$out/vob.mpg" -map 0:a:0 -c:a pcm_s16be -f s16be "$out/vob.mpg.lpcm"
ff -i "$out/mpeg1.mpg" -map 0:a:0 -c:a copy -f mp2 "$out/mpeg1.mpg.mp2"
for f in vob.mpg mpeg1.mpg; do
  ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,bit_rate -of csv=p=0 "$out/$f" | tr ',' ' ' |
    tr -d '\n' > "$out/$f.audio"
  ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 "$out/$f" |
    awk 'NR == 1 {printf " %s\n", $1}' >> "$out/$f.audio"
done
# AC-3: a DVD's program stream with AC-3 sound (-f vob) and an elementary
# AC-3 stream; beside each ffprobe's "bit_rate frames first_pts" of the sound.
ff -f lavfi -i "testsrc2=size=352x288:rate=25:duration=2" -f lavfi -i "sine=frequency=500:duration=2:sample_rate=48000" \
  -c:v mpeg2video -b:v 2M -c:a ac3 -b:a 192k -ac 2 -f vob "$out/ac3.vob" 2>/dev/null
ff -f lavfi -i "sine=frequency=500:duration=2:sample_rate=48000" -c:a ac3 -b:a 384k -ac 6 "$out/surround.ac3"
ff -f lavfi -i "sine=frequency=500:duration=1:sample_rate=44100" -c:a ac3 -b:a 192k "$out/cd_rate.ac3"
for f in ac3.vob surround.ac3; do
  ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 "$out/$f" |
    awk 'NR == 1 {first = $1} {n++} END {printf "%d %s\n", n, first}' > "$out/$f.frames"
done
