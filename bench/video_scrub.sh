#!/usr/bin/env bash
# Scrubbing a two-track 1920x1080 timeline of real 1080p H.264 media (panned
# photographs from the wallpaper packages scripts/test installs) with the
# dynamic RAM preview the preferences give, beside ffmpeg in the same run:
# ffmpeg seeks to each of a few seeded frames, decodes both files there and
# overlays them (what one scrubbed frame costs without a cache).
# With BEFORE=EXE another build's video_scrub.exe runs beside ours RUNS times
# (3), the two taking turns at going first, and the medians of both print.
# Usage: [BEFORE=EXE [RUNS=3]] bench/video_scrub.sh [build folder] [RAM preview MB] [insertion threshold percent]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
ram=${2:-1024}
threshold=${3:-100}
tmp=$(mktemp -d /dev/shm/video_scrub.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
# shellcheck source=bench/panned_h264.sh
source "$(dirname "$0")/panned_h264.sh"
FRAMES=125
make_panned_h264 "$tmp" s $FRAMES Wine_by_Jakkub_Mede.jpg Kleiber_by_Lukas_Baubkus.jpg

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
scrub() {
  "$build/wine-exec.sh" "$1" "Z:${tmp//\//\\}" --frames $FRAMES --ram "$ram" --threshold "$threshold"
}
if [[ -z ${BEFORE:-} ]]; then
  scrub "$build/bench/video_scrub.exe" | grep -v '^RESULT'
else
  # Both builds in each run, taking turns at going first; medians of the
  # runs' pass medians and shares within the goal.
  for ((run = 1; run <= ${RUNS:-3}; run++)); do
    order=(ours before)
    ((run % 2 == 0)) && order=(before ours)
    for who in "${order[@]}"; do
      exe=$build/bench/video_scrub.exe
      [[ $who == before ]] && exe=$BEFORE
      scrub "$exe" | sed -n "s/^RESULT|/$who|/p" >>"$tmp/results"
    done
    echo "run $run done, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  done
  for who in ours before; do
    for pass in "first pass" "scrub backwards" "scrub forwards" "seeded jumps"; do
      field() { grep "^$who|$pass|" "$tmp/results" | cut -d'|' -f"$1" | sort -g | tr '\n' ' '; }
      awk -v who="$who" -v pass="$pass" -v m="$(field 3)" -v p="$(field 4)" -v w="$(field 7)" -v t="$(field 8)" '
        function mid(list, a, n) { n = split(list, a, " "); return a[int((n + 1) / 2)] }
        BEGIN { printf "%-6s %-16s medians of %d runs: median %8.3f ms (%s), 95%% %8.3f ms, pass %8.1f ms, within the goal %5.1f%%\n",
                who, pass, split(m, x, " "), mid(m), m, mid(p), mid(t), mid(w) }'
    done
  done
fi

graph="[0:v]format=bgra[a];[1:v]format=bgra,colorchannelmixer=aa=0.5[b];[a][b]overlay=format=auto,format=bgra[out]"
times=()
for frame in 7 23 41 66 92; do
  t=$(awk -v f=$frame 'BEGIN { printf "%.3f", f / 25 }')
  s=$(date +%s.%N)
  ff -ss "$t" -i "$tmp/sA.mp4" -ss "$t" -i "$tmp/sB.mp4" -filter_complex "$graph" -map "[out]" -frames:v 1 -f null -
  e=$(date +%s.%N)
  times+=("$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.1f", (e - s) * 1000 }')")
done
echo "ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), one frame sought, decoded and overlaid: ${times[*]} ms"
