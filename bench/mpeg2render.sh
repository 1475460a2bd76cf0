#!/usr/bin/env bash
# 60 s of detailed pictures (testsrc2 with moving noise) rendered by
# tavro.exe from the command line with the DVD PAL, DVD NTSC, Blu-ray 50i and
# HDV templates, as a user renders them: the stream's average rate against
# the writer's (8 Mbit/s to 720x576, 25 beyond), the lowest the decoder's
# buffer model comes to (filled at that rate up to 1,835,008 bits for a DVD,
# 9,781,248 for HD, each picture taken out whole at its time, the pictures'
# sizes as ffprobe's parser gives them; below 0 it ran dry), the render's
# wall time, whether ffmpeg and mpeg2dec decode it without a word, and the
# PSNR of its first 2 s against the clip's pictures (scaled to the
# template's size) beside that of ffmpeg's intra-only encode (mpeg2video
# -g 1) of those pictures at the same rate and buffer.
# Usage: bench/mpeg2render.sh [build dir]; SECONDS_LONG (60) sets the length,
# CASES (dvdpal dvdntsc bluray hdv) the templates.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
secs=${SECONDS_LONG:-60}
source "$root/scripts/lib.sh"
tavro_install ffmpeg mpeg2dec
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
win() { echo "Z:$1" | tr / '\\'; }
detail="noise=alls=8:allf=t"
# The PSNR of a stream's first pictures against raw pictures, picture for
# picture (both raw, so that no time stamps pair them).
psnr() {  # stream, raw pictures, size
  ff -i "$1" -frames:v 50 -f rawvideo -pix_fmt yuv420p "$work/decoded.yuv"
  ffmpeg -hide_banner -nostdin -f rawvideo -pix_fmt yuv420p -s "$3" -i "$work/decoded.yuv" \
    -f rawvideo -pix_fmt yuv420p -s "$3" -i "$2" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.]*\).*/\1/p' | tail -1
}
made() {  # name: the clip of the case, made once
  case $1 in
    pal) [ -f "$work/pal.avi" ] || ff -f lavfi -i "testsrc2=size=720x576:rate=25,$detail" -t "$secs" \
           -c:v dvvideo -pix_fmt yuv420p "$work/pal.avi" ;;
    ntsc) [ -f "$work/ntsc.avi" ] || ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001,$detail" -t "$secs" \
           -c:v dvvideo -pix_fmt yuv411p "$work/ntsc.avi" ;;
    hd) [ -f "$work/hd.mp4" ] || ff -f lavfi -i "testsrc2=size=1920x1080:rate=25,$detail" -t "$secs" \
           -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p "$work/hd.mp4" ;;
  esac
  echo "$work/$1.$([ "$1" = hd ] && echo mp4 || echo avi)"
}
for entry in "dvdpal|pal|dvd.mpg|DVD PAL|8000000|1835008|25" \
             "dvdntsc|ntsc|dvd_ntsc.mpg|DVD NTSC|8000000|1835008|30000/1001" \
             "bluray|hd|bluray.m2v|Blu-ray 1920 x 1080-50i|25000000|9781248|25" \
             "hdv|hd|hdv.m2t|HDV 1080-50i|25000000|9781248|25"; do
  IFS='|' read -r name clip file templ rate buffer fps <<<"$entry"
  case " ${CASES:-dvdpal dvdntsc bluray hdv} " in *" $name "*) ;; *) continue ;; esac
  source_clip=$(made "$clip")
  out="$work/$file"
  start=$(date +%s.%N)
  "$build/wine-exec.sh" "$build/tavro_owndesktop.exe" "$build/shell/tavro.exe" "$(win "$source_clip")" \
    -RENDERAS "$(win "$out")|$templ" -EXIT >/dev/null 2>&1 || true
  seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.1f", e - s}')
  if [ ! -f "$out" ]; then echo "$templ: no file"; continue; fi
  ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$out" >"$work/sizes.txt"
  figures=$(awk -F, -v rate="$rate" -v buffer="$buffer" -v fps="$fps" '
    BEGIN { split(fps, f, "/"); perSecond = f[1] / (f[2] ? f[2] : 1); share = rate / perSecond; level = buffer; lowest = buffer }
    $1 > 0 { bits += $1 * 8; n += 1; level = (level + share > buffer ? buffer : level + share) - $1 * 8; if (level < lowest) lowest = level }
    END { printf "%d pictures, average rate %.3f of %d bit/s, decoder'"'"'s buffer at least %.0f of %d bits", n, bits / (n / perSecond) / rate, rate, lowest, buffer }' "$work/sizes.txt")
  words=$(ffmpeg -hide_banner -nostdin -v warning -i "$out" -f null - 2>&1 | head -3)
  case $file in
    *.mpg) demux=(-s) ;;
    *.m2t) demux=(-t "$(ffprobe -v error -select_streams v:0 -show_entries stream=id -of default=nw=1:nk=1 "$out" | head -1)") ;;
    *) demux=() ;;
  esac
  # What mpeg2dec says beyond its banner, its count and its progress lines (ended by a carriage return or an erase).
  said=$(mpeg2dec "${demux[@]}" -o null "$out" 2>&1 | tr '\r' '\n' | sed 's/\x1b\[K/\n/g' |
    grep -v -e '^libmpeg2-' -e '^$' -e ' frames decoded in ' -e '^[0-9]* frames in .* sec' | head -3 || true)
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of default=nw=1:nk=1 "$out" |
    head -2 | paste -sd x)
  ff -i "$source_clip" -frames:v 50 -vf "scale=s=$size:flags=bicubic" -pix_fmt yuv420p -f rawvideo "$work/ref.yuv"
  ff -f rawvideo -pix_fmt yuv420p -s "$size" -r "$fps" -i "$work/ref.yuv" -c:v mpeg2video -g 1 -b:v "$rate" \
    -maxrate "$rate" -bufsize "$buffer" -flags +ildct+ilme "$work/theirs.m2v"
  quality="PSNR of the first 2 s: ours $(psnr "$out" "$work/ref.yuv" "$size") dB, ffmpeg mpeg2video -g 1 $(psnr "$work/theirs.m2v" "$work/ref.yuv" "$size") dB"
  printf '%s: %s; %s; rendered in %s s; ffmpeg says "%s", mpeg2dec "%s"\n' "$templ" "$figures" "$quality" "$seconds" \
    "$words" "$said"
  rm -f "$out"
done
