#!/usr/bin/env bash
# The captions benchmark and ffmpeg on the same two-hour SCC files in the same
# run: the benchmark keeps its pop-on and roll-up files in a scratch folder,
# then ffmpeg converts each to SubRip (`ffmpeg -i x.scc -f srt`), RUNS times
# (5), and the median of its wall times is printed beside the benchmark's
# read and decode times.
# Usage: bench/captions_ffmpeg.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/captions.exe" --out "Z:${tmp//\//\\}" 2>/dev/null | grep -v '^ALSA'
for kind in popon rollup; do
  times=()
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$tmp/captions_$kind.scc" -f srt "$tmp/$kind.srt"
    times+=("$(echo "$(date +%s.%N) - $start" | bc -l)")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf 'ffmpeg -i %s SCC -f srt: %d captions in %.3f s (median of %d)\n' "$kind" \
    "$(grep -c -- '-->' "$tmp/$kind.srt")" "$median" "$runs"
done
