#!/usr/bin/env bash
# Times decode-and-fetch of media frames through the engine (bench/video_frames)
# against ffmpeg decoding the same file to the same pixel format (BGRA) with
# one thread and with its default threads, in the same run: a 1080p H.264 MP4
# of detailed, moving content (a test picture under moving grain) and a DV
# 625/50 AVI of the same kind. Each case runs RUNS times (3), ours and
# ffmpeg's runs taking turns; the medians are printed with the ratios.
# Usage: bench/video_frames.sh [build folder]; FRAMES_1080 (250) and FRAMES_DV (600) set the lengths.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-3}
n1080=${FRAMES_1080:-250}
ndv=${FRAMES_DV:-600}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
grain="noise=alls=24:allf=t+u"
ff -f lavfi -i "testsrc2=size=1920x1080:rate=25,$grain" -frames:v "$n1080" -c:v libx264 -preset medium -crf 18 \
   -g 50 -pix_fmt yuv420p "$tmp/hd.mp4"
ff -f lavfi -i "testsrc2=size=720x576:rate=25,$grain" -frames:v "$ndv" -c:v dvvideo -pix_fmt yuv420p -f avi "$tmp/dv.avi"
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# ffmpeg's decode of the whole file to BGRA, frames a second of wall time.
peer() {
  local frames=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  ff "$@" -pix_fmt bgra -f null -
  t1=$(date +%s.%N)
  awk -v n="$frames" -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", n / (b - a)}'
}
for case in "hd.mp4 $n1080" "dv.avi $ndv"; do
  set -- $case
  file=$1 frames=$2
  declare -a alone=() engine=() one=() all=() single=() threaded=() aloneMs=() engineMs=() oneMs=()
  for run in $(seq "$runs"); do
    out=$(WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/video_frames.exe" "Z:$tmp/$file" --frames "$frames")
    fps() { echo "$out" | awk -v re="$1" '$0 ~ re {for (i = 1; i <= NF; ++i) if ($i == "fps") print $(i - 1)}'; }
    ms() { echo "$out" | awk -v re="$1" '$0 ~ re {for (i = 1; i <= NF; ++i) if ($i == "ms") print $(i - 1)}'; }
    alone+=("$(fps '^reader alone')") engine+=("$(fps '^engine frame read')")
    one+=("$(fps '^prefetch, one reader')") all+=("$(fps '^prefetch, [0-9]+ readers')")
    aloneMs+=("$(ms '^reader alone')") engineMs+=("$(ms '^engine frame read')") oneMs+=("$(ms '^prefetch, one reader')")
    single+=("$(peer "$frames" -threads 1 -i "$tmp/$file" -threads 1)")
    threaded+=("$(peer "$frames" -i "$tmp/$file")")
  done
  a=$(median "${alone[@]}") e=$(median "${engine[@]}") o=$(median "${one[@]}") l=$(median "${all[@]}")
  am=$(median "${aloneMs[@]}") em=$(median "${engineMs[@]}") om=$(median "${oneMs[@]}")
  s=$(median "${single[@]}") t=$(median "${threaded[@]}")
  printf '%s (%s frames), frames a second:\n' "$file" "$frames"
  printf '  reader alone %7.1f | engine read %7.1f | prefetch 1 reader %7.1f | prefetch 8 readers %7.1f\n' "$a" "$e" "$o" "$l"
  printf '  processor a frame: reader alone %.2f ms | engine read %.2f ms | prefetch 1 reader %.2f ms\n' "$am" "$em" "$om"
  printf '  ffmpeg -threads 1 %7.1f | ffmpeg default threads %7.1f\n' "$s" "$t"
  awk -v a="$a" -v e="$e" -v o="$o" -v l="$l" -v s="$s" -v t="$t" -v am="$am" -v em="$em" -v om="$om" 'BEGIN {
    printf "  engine overhead over the decode (wall): read %+.1f %%, prefetch one reader %+.1f %%\n", (a / e - 1) * 100, (a / o - 1) * 100
    printf "  engine overhead over the decode (processor): read %+.1f %%, prefetch one reader %+.1f %%\n", (em / am - 1) * 100, (om / am - 1) * 100
    printf "  one reader against ffmpeg -threads 1: %.2fx; 8 readers against ffmpeg default threads: %.2fx\n", o / s, l / t
  }'
done
