#!/usr/bin/env bash
# 60 s of detailed pictures (testsrc2 with moving noise) rendered by
# tavro.exe from the command line with the DVD PAL, DVD NTSC, Blu-ray 50i and
# HDV templates, as a user renders them: the stream's average rate against
# the writer's (8 Mbit/s to 720x576, 25 beyond), the lowest the decoder's
# buffer model comes to (filled at that rate up to 1,835,008 bits for a DVD,
# 9,781,248 for HD, each picture taken out whole at its time, the pictures'
# sizes as ffprobe's parser gives them; below 0 it ran dry), the render's
# wall time, and whether ffmpeg and mpeg2dec decode it without a word.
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
  printf '%s: %s; rendered in %s s; ffmpeg says "%s", mpeg2dec "%s"\n' "$templ" "$figures" "$seconds" "$words" "$said"
  rm -f "$out"
done
