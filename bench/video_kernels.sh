#!/usr/bin/env bash
# The render engine's pixel kernels beside ffmpeg on the same frames, in the
# same run: ffmpeg makes two detailed, noisy 1920x1080 frames per input (a
# Mandelbrot set and a test pattern under strong per-pixel noise), the
# benchmark program blends and fades them, and ffmpeg runs xfade and blend
# (on the same pictures as planar GBRA, the layout those filters take) and
# fade (on the BGRA frames) with one thread and with its default threads.
# ffmpeg's figures are per frame over 200 frames, less a run that only reads
# the same inputs.
# Usage: bench/video_kernels.sh [build folder]
# VIDEO_POOL_STRESS_MS=n also runs the buffer pool's stress test for n ms per seed.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
tmp=$(mktemp -d /dev/shm/video_kernels.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -nostdin -y -loglevel error "$@"; }
W=1920 H=1080 FRAMES=200

ff -f lavfi -i "mandelbrot=s=${W}x${H}:rate=25,noise=alls=60:allf=t+u,format=bgra" -frames:v 2 -f rawvideo "$tmp/a.bgra"
ff -f lavfi -i "testsrc2=s=${W}x${H}:rate=25,noise=alls=80:allf=t+u,format=bgra" -frames:v 2 -f rawvideo "$tmp/b.bgra"
for f in a b; do
  ff -f rawvideo -pix_fmt bgra -s ${W}x${H} -i "$tmp/$f.bgra" -pix_fmt gbrap -f rawvideo "$tmp/$f.gbrap"
done

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
echo
"$build/wine-exec.sh" "$build/bench/video_kernels.exe" "Z:$tmp/a.bgra" "Z:$tmp/b.bgra" $W $H | tee "$tmp/ours.txt" |
  grep -v '^RESULT'
echo
echo "the same with OMP_WAIT_POLICY=passive (threads sleep at once instead of spinning):"
OMP_WAIT_POLICY=passive "$build/wine-exec.sh" "$build/bench/video_kernels.exe" "Z:$tmp/a.bgra" "Z:$tmp/b.bgra" $W $H |
  grep -E '^(crossfade|fade|summed)' | grep -v ' 1 thread '

# One ffmpeg run: prints "wall cpu user" seconds.
ffrun() {  # pixel format, filter graph, extra options...
  local fmt=$1 graph=$2
  shift 2
  local in="-f rawvideo -pix_fmt $fmt -s ${W}x${H} -framerate 25 -stream_loop -1"
  ffmpeg -hide_banner -nostdin -benchmark $in -i "$tmp/a.$fmt" $in -i "$tmp/b.$fmt" -filter_complex "$graph" \
    -map "[out]" -frames:v $FRAMES "$@" -f null - 2>&1 |
    sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\3 \1 \2/p' |
    awk '{ print $1, $2 + $3, $2 }'
}
# ms per frame of a filter: the run less the reading-only run.
perframe() {  # filter run, baseline run
  awk -v f=$FRAMES -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
    printf "%.3f %.3f %.3f", (x[1] - y[1]) * 1000 / f, (x[2] - y[2]) * 1000 / f, (x[3] - y[3]) * 1000 / f }'
}
ours() {  # name, threads: best median cpu
  grep "^RESULT $1|$2|" "$tmp/ours.txt" | awk -F'|' '{ print $3, $4, $5 }'
}

echo
echo "ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), ms per 1080p frame (wall, processor, user):"
all=$(nproc)
declare -A ff_result
for mode in single default; do
  opts=()
  [ $mode = single ] && opts=(-threads 1 -filter_threads 1 -filter_complex_threads 1)
  base_planar=$(ffrun gbrap "[0:v]null[out];[1:v]nullsink" "${opts[@]}")
  base_packed=$(ffrun bgra "[0:v]null[out];[1:v]nullsink" "${opts[@]}")
  xfade=$(perframe "$(ffrun gbrap "[0:v][1:v]xfade=transition=fade:duration=60:offset=0[out]" "${opts[@]}")" "$base_planar")
  blend=$(perframe "$(ffrun gbrap "[0:v][1:v]blend=all_mode=normal:all_opacity=0.4[out]" "${opts[@]}")" "$base_planar")
  fade=$(perframe "$(ffrun bgra "[0:v]fade=t=out:st=0:d=60[out];[1:v]nullsink" "${opts[@]}")" "$base_packed")
  ff_result[$mode,xfade]=$xfade ff_result[$mode,blend]=$blend ff_result[$mode,fade]=$fade
  printf "  %-8s xfade %s   blend %s   fade %s\n" "$mode" "$xfade" "$blend" "$fade"
done

echo
echo "per core (processor ms per frame; one thread each, and default threads):"
compare() {  # label, our kernel, ffmpeg filter
  local mine1 mineN theirs1 theirsN
  mine1=$(ours "$2" 1 | awk '{ print $3 }')
  mineN=$(ours "$2" "$all" | awk '{ print $3 }')
  theirs1=$(echo "${ff_result[single,$3]}" | awk '{ print $2 }')
  theirsN=$(echo "${ff_result[default,$3]}" | awk '{ print $2 }')
  awk -v l="$1" -v m1="$mine1" -v mn="$mineN" -v t1="$theirs1" -v tn="$theirsN" 'BEGIN {
    printf "  %-34s ours %7.3f  ffmpeg %7.3f  = %5.1fx | default threads: ours %7.3f  ffmpeg %7.3f  = %5.1fx\n",
      l, m1, t1, t1 / m1, mn, tn, tn / mn }'
}
compare "cross-fade bgra8 vs xfade" "crossfade bgra8" xfade
compare "cross-fade bgra8 vs blend" "crossfade bgra8" blend
compare "fade bgra8 (colour) vs fade" "fade bgra8 (colour channels)" fade

echo
sat1=$(ours "summed-area table bgra8" 1 | awk '{ print $1 }')
satN=$(ours "summed-area table bgra8" "$all" | awk '{ print $1 }')
frame=$(ours "memcpy of the frame's bytes" 1 | awk '{ print $1 }')
table=$(ours "memcpy of the table's bytes" 1 | awk '{ print $1 }')
awk -v s1="$sat1" -v sn="$satN" -v f="$frame" -v t="$table" 'BEGIN {
  printf "summed-area table of a 1080p frame (best): 1 thread %.3f ms, all %.3f ms\n", s1, sn
  printf "  = %.1fx / %.1fx one memcpy of the frame'"'"'s 8.3 MB (%.3f ms)\n", s1 / f, sn / f, f
  printf "  = %.2fx / %.2fx one memcpy of the table'"'"'s 66 MB (%.3f ms)\n", s1 / t, sn / t, t }'

if [ -n "${VIDEO_POOL_STRESS_MS:-}" ]; then
  echo
  echo "buffer pool stress, $VIDEO_POOL_STRESS_MS ms per seed:"
  TAVRO_POOL_STRESS_MS=$VIDEO_POOL_STRESS_MS "$build/wine-exec.sh" "$build/video/video_tests.exe" \
    --gtest_filter='Seeds/PoolStress.*' | grep -E '^seed|OK|FAILED|PASSED'
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
