#!/usr/bin/env bash
# The engine's finished frames of a four-track 1920x1080 timeline beside
# ffmpeg's filter graph of the same composition on the same media, in the
# same run. The media are five 100-frame 1080p H.264 files of real
# photographs panned (the front track cross-fades from the fourth to the fifth) (the wallpaper packages scripts/test installs); ffmpeg
# decodes them and runs format=bgra, colorchannelmixer, xfade and overlay
# with one thread (-threads 1 -filter_threads 1) and with its defaults.
# Usage: bench/video_composite.sh [build folder]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
tmp=$(mktemp -d /dev/shm/video_composite.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=bench/panned_h264.sh
source "$(dirname "$0")/panned_h264.sh"
FRAMES=100
make_panned_h264 "$tmp" h $FRAMES Wine_by_Jakkub_Mede.jpg aitzgorri_by_Aitzol_Berasategi.jpg Kleiber_by_Lukas_Baubkus.jpg \
  Picture_1A_by_freespace.jpg Picture_0B_by_freespace.jpg

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
"$build/wine-exec.sh" "$build/bench/video_composite.exe" "Z:${tmp//\//\\}" --frames $FRAMES | tee "$tmp/ours.txt" |
  grep -v '^RESULT'

graph="[0:v]format=bgra[a];[2:v]format=bgra,colorchannelmixer=aa=0.5[c];[1:v]format=bgra,colorchannelmixer=aa=0.5[b];"
graph+="[3:v]format=bgra,trim=end_frame=55,setpts=PTS-STARTPTS[f1];[4:v]format=bgra,trim=end_frame=55,setpts=PTS-STARTPTS[f2];"
graph+="[f1][f2]xfade=transition=fade:duration=0.4:offset=1.8,colorchannelmixer=aa=0.75[d];"
graph+="[a][c]overlay=format=auto[ac];[ac][b]overlay=format=auto[acb];[acb][d]overlay=format=auto,format=bgra[out]"
ffrun() {  # extra options: prints frames a second of wall time
  ffmpeg -hide_banner -nostdin -benchmark "$@" -i "$tmp/hA.mp4" "$@" -i "$tmp/hB.mp4" "$@" -i "$tmp/hC.mp4" \
    "$@" -i "$tmp/hD.mp4" "$@" -i "$tmp/hE.mp4" -filter_complex "$graph" -map "[out]" -frames:v $FRAMES \
    -f null - 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\3 \1 \2/p' |
    awk -v f=$FRAMES '{ printf "%.2f %.2f", f / $1, ($2 + $3) * 1000 / f }'
}
one=$(ffrun -threads 1 -filter_threads 1)
all=$(ffrun)
echo "ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), same graph:"
printf "%-34s %7.2f fps  %8.2f ms processor a frame\n" "-threads 1 -filter_threads 1" ${one}
printf "%-34s %7.2f fps  %8.2f ms processor a frame\n" "default threads" ${all}
ours_one=$(grep '^RESULT|one|' "$tmp/ours.txt" | cut -d'|' -f3)
ours_all=$(grep '^RESULT|all|' "$tmp/ours.txt" | cut -d'|' -f3)
awk -v a="$ours_one" -v b="${one%% *}" -v c="$ours_all" -v d="${all%% *}" 'BEGIN {
  printf "on the caller: %.2fx ffmpeg with one thread; all threads: %.2fx ffmpeg with its default threads (frames a second)\n", a / b, c / d }'
