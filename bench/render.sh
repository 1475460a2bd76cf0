#!/usr/bin/env bash
# Render speed (bench/render) against ffmpeg rendering the same composition
# with the same codecs in the same run: a 60 s 1080p25 project of two H.264
# clips cross-faded over two seconds with a wave file under them, to Motion
# JPEG AVI, and the same composition at 720x576 to DV AVI. Each case runs
# RUNS times (3), ours with frames asked of the render threads ahead, ours
# with every frame rendered on the writer's thread (--serial) and ffmpeg's
# taking turns; medians of frames a second of wall time (all threads) are
# printed with the ratio, and the progress estimate's worst error after the
# first 10%, counting the frames alike, weighing them by the render's cost
# profile with its weights fixed, with its weights learnt from the frames
# done and the profile trusted halfway until then (the progress window's
# estimate), and learnt with the profile's own until then (the rule before),
# in the same runs.
# Usage: bench/render.sh [build folder]; SECONDS_LONG (60) sets the length.
# BEFORE=PATH runs another build of bench/render.exe beside ours in each run
# (its median is printed too, and whether its file equals ours). CASES=dv (or mjpeg)
# runs one case only.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-3}
before=${BEFORE:-}
secs=${SECONDS_LONG:-60}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
half=$(awk -v s="$secs" 'BEGIN{print s/2 + 1}')
frames=$((secs * 25))
for size in 1920x1080 720x576; do
  ff -f lavfi -i "testsrc2=size=$size:rate=25" -t "$half" -c:v libx264 -preset fast -crf 18 -pix_fmt yuv420p "$tmp/a$size.mp4"
  ff -f lavfi -i "mandelbrot=size=$size:rate=25" -t "$half" -c:v libx264 -preset fast -crf 18 -pix_fmt yuv420p "$tmp/b$size.mp4"
done
ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$secs" -ac 2 -c:a pcm_s16le "$tmp/tone.wav"
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
peer() {  # ffmpeg: the cross-fade, the wave under it, the codec; frames a second of wall time
  local size=$1 out=$2; shift 2
  local t0 t1
  t0=$(date +%s.%N)
  ff -i "$tmp/a$size.mp4" -i "$tmp/b$size.mp4" -i "$tmp/tone.wav" \
     -filter_complex "[0:v][1:v]xfade=transition=fade:duration=2:offset=$((secs / 2 - 1))[v]" -map "[v]" -map 2:a \
     -t "$secs" "$@" -c:a pcm_s16le "$out"
  t1=$(date +%s.%N)
  awk -v n="$frames" -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", n / (b - a)}'
}
win() { echo "Z:$1" | tr / '\\'; }
for case in "1920x1080|HD 1080-25p Motion JPEG|mjpeg|-c:v mjpeg -q:v 2 -pix_fmt yuvj422p" \
            "720x576|PAL DV|dv|-c:v dvvideo -pix_fmt yuv420p"; do
  IFS='|' read -r size templ name codec <<< "$case"
  case " ${CASES:-mjpeg dv} " in *" $name "*) ;; *) continue ;; esac
  w=${size%x*} h=${size#*x}
  declare -a ours=() serial=() theirs=() errors=() weighed=() fixed=() overfixed=() earlier=()
  fps() { awk '{for (i = 1; i <= NF; ++i) if ($i == "fps;") print $(i - 1)}'; }
  run_ours() {
    out=$(WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/render.exe" "$(win "$tmp/a$size.mp4")" "$(win "$tmp/b$size.mp4")" \
      "$(win "$tmp/tone.wav")" "$(win "$tmp/ours_$name.avi")" --template "$templ" --width "$w" --height "$h" --seconds "$secs")
    echo "$out"
    ours+=("$(echo "$out" | fps)")
    errors+=("$(echo "$out" | sed -n 's/^render.*worst \([0-9.]*\)%.*/\1/p')")
    weighed+=("$(echo "$out" | sed -n 's/^weighed by.*after 10%: worst \([0-9.]*\)%.*/\1/p')")
    fixed+=("$(echo "$out" | sed -n 's/^weighed by.*(weights fixed \([0-9.]*\)%.*/\1/p')")
    overfixed+=("$(echo "$out" | sed -n 's/^weighed by.*learnt over fixed \([0-9.]*\)%), at.*/\1/p')")
  }
  run_before() {
    out=$(WINEDEBUG=-all "$build/wine-exec.sh" "$before" "$(win "$tmp/a$size.mp4")" "$(win "$tmp/b$size.mp4")" \
      "$(win "$tmp/tone.wav")" "$(win "$tmp/before_$name.avi")" --template "$templ" --width "$w" --height "$h" --seconds "$secs")
    echo "before: $out"
    earlier+=("$(echo "$out" | fps)")
  }
  for run in $(seq "$runs"); do
    out=$(WINEDEBUG=-all "$build/wine-exec.sh" "$build/bench/render.exe" "$(win "$tmp/a$size.mp4")" "$(win "$tmp/b$size.mp4")" \
      "$(win "$tmp/tone.wav")" "$(win "$tmp/serial_$name.avi")" --template "$templ" --width "$w" --height "$h" --seconds "$secs" --serial)
    echo "$out"
    serial+=("$(echo "$out" | fps)")
    # The previous build and ours take turns at going first: with a fixed order the
    # second ran faster in every run, the same code as well.
    if [ -n "$before" ] && [ $((run % 2)) = 1 ]; then run_before; run_ours; else run_ours; [ -z "$before" ] || run_before; fi
    # shellcheck disable=SC2086
    theirs+=("$(peer "$size" "$tmp/ffmpeg_$name.avi" $codec)")
  done
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames \
    -of csv=p=0 "$tmp/ours_$name.avi"
  cmp "$tmp/ours_$name.avi" "$tmp/serial_$name.avi" && echo "$name: the look-ahead render equals the serial one byte for byte"
  o=$(median "${ours[@]}") s=$(median "${serial[@]}") t=$(median "${theirs[@]}") e=$(median "${errors[@]}")
  w=$(median "${weighed[@]}") x=$(median "${fixed[@]}") v=$(median "${overfixed[@]}")
  echo "$name $size: ours $o fps (serial $s), ffmpeg $t fps, ratio $(awk -v a="$o" -v b="$t" 'BEGIN{printf "%.2f", a/b}'); estimate worst error after 10%: $e% (runs ${errors[*]}), weighed by the cost profile with its weights fixed $x% (runs ${fixed[*]}), learnt $w% (runs ${weighed[*]}), learnt over fixed $v% (runs ${overfixed[*]})"
  if [ -n "$before" ]; then
    echo "$name $size before: $(median "${earlier[@]}") fps, ratio $(awk -v a="$(median "${earlier[@]}")" -v b="$t" 'BEGIN{printf "%.2f", a/b}')"
    cmp -s "$tmp/ours_$name.avi" "$tmp/before_$name.avi" && echo "$name: the same file byte for byte as before" ||
      echo "$name: the file differs from before"
  fi
  unset ours serial theirs errors weighed fixed overfixed earlier
done
