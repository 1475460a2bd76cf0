#!/usr/bin/env bash
# Render speed at a cut between two events of one 1080p25 H.264 file
# (bench/render_cut) against one event of it, and ffmpeg decoding the same
# file in the same run: 20 s of a one-track project rendered to 1080p25
# Motion JPEG AVI, the layouts "one" (the file from its start), "cut" (the
# file from its start, then from 5 s on at the middle) and "fade" (the same
# two events overlapping by a second either side of the middle,
# cross-faded). Each runs RUNS times (3) on two processors (taskset -c 0,1),
# taking turns with ffmpeg's decode of the file (-f null) and its Motion
# JPEG encode of the same 20 s; medians of frames a second of wall time are
# printed with the decoder's seeks and pictures a frame, and the ratio of
# each layout to "one".
# BEFORE=PATH runs another build of the program (the same arguments) beside
# ours and checks that both files are the same byte for byte.
# KIND=dv does the same with a 720x576 DV AVI of the same pictures rendered
# to PAL Motion JPEG (every frame decoded, not passed through as DV).
# Usage: bench/render_cut.sh [build folder]; SECONDS_LONG (20) sets the length.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-3}
secs=${SECONDS_LONG:-20}
before=${BEFORE:-}
cores=${CORES:-0,1}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
frames=$((secs * 25))
kind=${KIND:-h264}
if [ "$kind" = dv ]; then
  clip=$tmp/clip.avi
  ff -f lavfi -i "testsrc2=size=720x576:rate=25" -t "$((secs + 1))" -c:v dvvideo -pix_fmt yuv420p -f avi "$clip"
  shape=(--template "PAL Motion JPEG" --width 720 --height 576)
  peer=(-c:v mjpeg -q:v 2 -pix_fmt yuvj422p)
else
  clip=$tmp/clip.mp4
  # Key frames two seconds apart, as cameras and exports make them.
  ff -f lavfi -i "testsrc2=size=1920x1080:rate=25" -t "$((secs + 1))" -c:v libx264 -preset fast -crf 18 -g 50 \
     -pix_fmt yuv420p "$clip"
  shape=()
  peer=(-c:v mjpeg -q:v 2 -pix_fmt yuvj422p)
fi
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
timed() {  # frames a second of wall time of the command
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  awk -v n="$frames" -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", n / (b - a)}'
}
win() { echo "Z:$1" | tr / '\\'; }
field() { awk -v k="$1" '{for (i = 1; i <= NF; ++i) if ($i == k) print $(i - 1)}'; }
ours() {  # exe layout out
  WINEDEBUG=-all taskset -c "$cores" "$build/wine-exec.sh" "$1" "$(win "$clip")" "$(win "$3")" \
    --layout "$2" --seconds "$secs" "${shape[@]}"
}
declare -A fps seeks pictures
decode=() encode=()
for run in $(seq "$runs"); do
  for layout in one cut fade; do
    out=$(ours "$build/bench/render_cut.exe" "$layout" "$tmp/ours_$layout.avi")
    echo "$out"
    fps[$layout]+=" $(echo "$out" | field "fps;")"
    seeks[$layout]=$(echo "$out" | field seeks,)
    pictures[$layout]=$(echo "$out" | sed -n 's/.*(\([0-9.]*\) a frame).*/\1/p')
    if [ -n "$before" ]; then
      out=$(ours "$before" "$layout" "$tmp/before_$layout.avi")
      echo "before: $out"
      fps[before_$layout]+=" $(echo "$out" | field "fps;")"
      seeks[before_$layout]=$(echo "$out" | field seeks,)
      pictures[before_$layout]=$(echo "$out" | sed -n 's/.*(\([0-9.]*\) a frame).*/\1/p')
    fi
  done
  decode+=("$(timed taskset -c "$cores" ffmpeg -hide_banner -loglevel error -nostdin -i "$clip" -t "$secs" -f null -)")
  encode+=("$(timed taskset -c "$cores" ffmpeg -hide_banner -loglevel error -nostdin -y -i "$clip" -t "$secs" \
              "${peer[@]}" "$tmp/ffmpeg.avi")")
done
d=$(median "${decode[@]}") e=$(median "${encode[@]}")
echo "ffmpeg on cores $cores: decode $d fps, decode and encode ($kind) $e fps"
# shellcheck disable=SC2086
one=$(median ${fps[one]})
for layout in one cut fade; do
  # shellcheck disable=SC2086
  m=$(median ${fps[$layout]})
  echo "$layout: ours $m fps (${seeks[$layout]} seeks, ${pictures[$layout]} pictures a frame), $(awk -v a="$m" -v b="$one" 'BEGIN{printf "%.2f", a/b}') of one event, $(awk -v a="$m" -v b="$e" 'BEGIN{printf "%.2f", a/b}') of ffmpeg's encode"
  if [ -n "$before" ]; then
    # shellcheck disable=SC2086
    b=$(median ${fps[before_$layout]})
    echo "$layout before: $b fps (${seeks[before_$layout]} seeks, ${pictures[before_$layout]} pictures a frame)"
    cmp "$tmp/ours_$layout.avi" "$tmp/before_$layout.avi" && echo "$layout: the same file byte for byte as before"
  fi
done
