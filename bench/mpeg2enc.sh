#!/usr/bin/env bash
# Times the intra-only MPEG-2 encoder (bench/mpeg2enc.cpp) against ffmpeg's
# mpeg2video with every picture an I-picture (-g 1), both on one thread, on
# 60 s of detailed pictures (testsrc2 with moving noise, 2 s used in a loop)
# at 720x576 25i (8 Mbit/s) and 1920x1088 25i (25 Mbit/s), and prints the PSNR
# of each encode of the first 2 s against its source, and the average rate
# and the lowest of the decoder's buffer of ours over the 60 s. Each case runs RUNS
# times (3), ours and ffmpeg's taking turns; medians are printed. One
# thread's speed is frames a second of processor time, ours the encoding
# thread's, ffmpeg's its process's user and system time (its wall time
# beside it); on all threads of the processors the bench may use, wall time.
# Usage: bench/mpeg2enc.sh [build dir]; `taskset -c 0,1 bench/mpeg2enc.sh`
# for two cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-3}
source "$root/scripts/lib.sh"
tavro_install ffmpeg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The PSNR of a stream's first pictures against the raw source, picture for
# picture (both raw, so that no time stamps pair them).
psnr() {  # stream, source, size
  ff -i "$1" -frames:v 50 -f rawvideo -pix_fmt yuv420p "$work/decoded.yuv"
  ffmpeg -hide_banner -nostdin -f rawvideo -pix_fmt yuv420p -s "$3" -i "$work/decoded.yuv" \
    -f rawvideo -pix_fmt yuv420p -s "$3" -i "$2" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.]*\).*/\1/p' | tail -1
}
for figures in "720x576 3 8000000" "1920x1088 3 25000000"; do
  set -- $figures
  size=$1 code=$2 bitrate=$3
  frames=1500
  ff -f lavfi -i "testsrc2=size=$size:rate=25,noise=alls=8:allf=t" -t 2 -pix_fmt yuv420p -f rawvideo "$work/src.yuv"
  w=${size%x*} h=${size#*x}
  ours=() theirs=() theirswall=() allthreads=()
  for run in $(seq "$runs"); do
    line=$(WINEPREFIX="$build/wineprefix" "$build/wine-exec.sh" "$build/bench/mpeg2enc.exe" "$w" "$h" "$code" "$bitrate" \
      "$frames" "Z:$work/src.yuv" "Z:$work/ours.m2v" 2>/dev/null | tr -d '\r')
    ours+=("$(sed -n 's/.*one thread \([0-9.]*\) fps.*/\1/p' <<<"$line")")
    kept=$(sed -n 's/.*real time; \(.*\)$/\1/p' <<<"$line")
    allthreads+=("$(sed -n 's/.*, \([0-9]*\) threads \([0-9.]*\) fps.*/\2/p' <<<"$line")")
    threads=$(sed -n 's/.*, \([0-9]*\) threads [0-9.]* fps.*/\1/p' <<<"$line")
    # ffmpeg's processor time (user and system) as well as its wall time.
    { TIMEFORMAT='%R %U %S'; time ff -f rawvideo -pix_fmt yuv420p -s "$size" -r 25 -stream_loop 29 -i "$work/src.yuv" \
        -frames:v $frames -c:v mpeg2video -g 1 -b:v "$bitrate" -maxrate "$bitrate" \
        -bufsize $([ "$w" = 720 ] && echo 1835008 || echo 9781248) -flags +ildct+ilme -threads 1 -f null -; } 2>"$work/time.txt"
    read -r wall user system <"$work/time.txt"
    theirs+=("$(awk -v u="$user" -v s="$system" -v n=$frames 'BEGIN {printf "%.1f", n / (u + s)}')")
    theirswall+=("$(awk -v w="$wall" -v n=$frames 'BEGIN {printf "%.1f", n / w}')")
  done
  ff -f rawvideo -pix_fmt yuv420p -s "$size" -r 25 -i "$work/src.yuv" -c:v mpeg2video -g 1 -b:v "$bitrate" \
    -maxrate "$bitrate" -bufsize $([ "$w" = 720 ] && echo 1835008 || echo 9781248) -flags +ildct+ilme -threads 1 "$work/theirs.m2v"
  o=$(median "${ours[@]}") t=$(median "${theirs[@]}") tw=$(median "${theirswall[@]}") a=$(median "${allthreads[@]}")
  printf '%s at %s bit/s, one thread: ours %s fps, ffmpeg mpeg2video -g 1 %s fps of its processor time (%sx; %s fps of its wall time); ours on all %s threads %s fps (%sx real time)\n' \
    "$size" "$bitrate" "$o" "$t" "$(awk -v a="$o" -v b="$t" 'BEGIN {printf "%.2f", a / b}')" "$tw" "$threads" "$a" \
    "$(awk -v a="$a" 'BEGIN {printf "%.1f", a / 25}')"
  printf '%s over 60 s (ours, one thread): %s\n' "$size" "$kept"
  printf '%s PSNR of the first 2 s: ours %s dB, ffmpeg %s dB\n' "$size" \
    "$(psnr "$work/ours.m2v" "$work/src.yuv" "$size")" "$(psnr "$work/theirs.m2v" "$work/src.yuv" "$size")"
done
