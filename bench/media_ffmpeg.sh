#!/usr/bin/env bash
# Makes a 10 s 1080p H.264 file, runs the media benchmark on it and times
# ffmpeg on one thread beside it: sequential decoding to BGRA, and 100
# frame-exact seeks (each an ffmpeg run that seeks and decodes one frame, so
# its figure includes the program's start).
# Usage: bench/media_ffmpeg.sh [build folder]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }
frames=250
ff -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10 -c:v libx264 -g 25 -pix_fmt yuv420p "$tmp/h264_1080p.mp4"
WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/media.exe" "Z:$tmp/h264_1080p.mp4"
start=$(date +%s.%N)
ff -loglevel error -threads 1 -i "$tmp/h264_1080p.mp4" -threads 1 -pix_fmt bgra -f null -
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n=$frames 'BEGIN { printf "%-40s %8.1f fps\n", "ffmpeg -threads 1 sequential to BGRA", n / (e - s) }'
start=$(date +%s.%N)
state=20261215
for i in $(seq 100); do
  state=$(( (state * 1103515245 + 12345) % 2147483648 ))
  n=$(( state % frames ))
  t=$(awk -v n=$n 'BEGIN { printf "%.4f", n / 25 }')
  ff -loglevel error -threads 1 -ss "$t" -i "$tmp/h264_1080p.mp4" -threads 1 -frames:v 1 -pix_fmt bgra -f null -
done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "%-40s %8.1f ms/seek\n", "ffmpeg -threads 1 exact seek (per run)", (e - s) * 1000 / 100 }'
