#!/usr/bin/env bash
# The engine's finished frames of a four-track timeline beside ffmpeg's filter
# graph of the same composition, in the same run. The media are five 100-frame
# 1080p H.264 files of real photographs panned with temporal noise over them
# (the front track cross-fades from the fourth to the fifth; the wallpaper
# packages scripts/test installs); ffmpeg runs format=bgra, colorchannelmixer,
# xfade and overlay with one thread (-threads 1 -filter_threads 1
# -filter_complex_threads 1) and with its defaults. Cases (CASES, all three by
# default):
#   h264    the H.264 files decoded by the system decoder, end to end;
#   memory  the decoded pictures held in memory (the first HELD frames of each
#           file, 25 by default, looped): ours with --memory, ffmpeg reading raw
#           BGRA files of the same pictures from /dev/shm (-stream_loop -1);
#   dv      720x576 DV AVI files of the same photographs panned with noise, in
#           a 720x576 project, end to end through the engine's DV reader.
# Each case runs RUNS times (3), ours and ffmpeg's taking turns; medians. Each
# of our runs renders its frames once untimed (the frame pool's buffers made,
# as in a longer render) and times a second pass. Per core is processor time a
# frame (ffmpeg's with one thread over ours on the caller); scaling is our
# frames a second with all render threads over ours on one thread (the
# caller's pixel kernels and its reads on its own thread too, no prefetch
# reader) and over ours on the caller (its kernels and the readers sharing the
# processors).
# With BEFORE=EXE another build's video_composite.exe runs beside ours in each
# run, the two taking turns at going first, and its medians are printed too.
# With BEFORE=EXE and DIGEST=1 both builds also run each case once more with
# --digest (untimed: the digest reads every frame) and their digests of the
# frames are compared.
# Usage: [RUNS=3] [CASES="h264 memory dv"] [BEFORE=EXE [DIGEST=1]] bench/video_composite.sh [build folder]
# (on two processors: taskset -c 0,1 bench/video_composite.sh)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
runs=${RUNS:-3}
held=${HELD:-25}
tmp=$(mktemp -d /dev/shm/video_composite.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=bench/panned_h264.sh
source "$(dirname "$0")/panned_h264.sh"
FRAMES=100
pictures=(Wine_by_Jakkub_Mede.jpg aitzgorri_by_Aitzol_Berasategi.jpg Kleiber_by_Lukas_Baubkus.jpg
  Picture_1A_by_freespace.jpg Picture_0B_by_freespace.jpg)
PANNED_NOISE=12 make_panned_h264 "$tmp" h $FRAMES "${pictures[@]}"
cases=" ${CASES:-h264 memory dv} "
letters=(A B C D E)
if [[ $cases == *" memory "* ]]; then
  for l in "${letters[@]}"; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$tmp/h$l.mp4" -frames:v "$held" -pix_fmt bgra -f rawvideo "$tmp/r$l.bgra"
  done
fi
if [[ $cases == *" dv "* ]]; then
  i=0
  for picture in "${pictures[@]}"; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -loop 1 -framerate 25 -i "/usr/share/backgrounds/$picture" \
      -vf "scale=1440:-2,crop=720:576:x='min(n*$((3 + i))\,iw-720)':y='(ih-576)/3',setsar=16/15,noise=alls=12:allf=t+u" \
      -frames:v $FRAMES -c:v dvvideo -pix_fmt yuv420p -aspect 4:3 "$tmp/d${letters[$i]}.avi"
    i=$((i + 1))
  done
fi

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors, this process may use $(nproc) of them"
graph="[0:v]format=bgra[a];[2:v]format=bgra,colorchannelmixer=aa=0.5[c];[1:v]format=bgra,colorchannelmixer=aa=0.5[b];"
graph+="[3:v]format=bgra,trim=end_frame=55,setpts=PTS-STARTPTS[f1];[4:v]format=bgra,trim=end_frame=55,setpts=PTS-STARTPTS[f2];"
graph+="[f1][f2]xfade=transition=fade:duration=0.4:offset=1.8,colorchannelmixer=aa=0.75[d];"
graph+="[a][c]overlay=format=auto[ac];[ac][b]overlay=format=auto[acb];[acb][d]overlay=format=auto,format=bgra[out]"
ffrun() {  # CASE, extra options: prints frames a second of wall time and processor ms a frame
  local kind=$1 l
  shift
  local inputs=()
  for l in "${letters[@]}"; do
    case $kind in
      h264) inputs+=("$@" -i "$tmp/h$l.mp4") ;;
      memory) inputs+=("$@" -f rawvideo -pix_fmt bgra -video_size 1920x1080 -framerate 25 -stream_loop -1 -i "$tmp/r$l.bgra") ;;
      dv) inputs+=("$@" -i "$tmp/d$l.avi") ;;
    esac
  done
  ffmpeg -hide_banner -nostdin -benchmark "${inputs[@]}" -filter_complex "$graph" "$@" -map "[out]" -frames:v $FRAMES \
    -f null - 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\3 \1 \2/p' |
    awk -v f=$FRAMES '{ printf "%.2f %.2f", f / $1, ($2 + $3) * 1000 / f }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { awk -v n="$2" '{ print $n }' <<< "$1"; }
for kind in h264 memory dv; do
  [[ $cases == *" $kind "* ]] || continue
  declare -a singleFps=() oneFps=() oneMs=() allFps=() allMs=() ffOneFps=() ffOneMs=() ffAllFps=() cached=()
  declare -a bSingleFps=() bOneFps=() bOneMs=() bAllFps=() bAllMs=()
  options=()
  case $kind in memory) options=(--memory "$held") ;; dv) options=(--dv) ;; esac
  echo "== $kind"
  for run in $(seq "$runs"); do
    order=(ours)
    if [[ -n ${BEFORE:-} ]]; then
      if (( run % 2 )); then order=(ours before); else order=(before ours); fi
    fi
    for who in "${order[@]}"; do
      exe="$build/bench/video_composite.exe"
      [[ $who == before ]] && exe=$BEFORE
      "$build/wine-exec.sh" "$exe" "Z:${tmp//\//\\}" --frames $FRAMES "${options[@]}" |
        tr -d '\r' > "$tmp/$who.txt"
      if [[ $who == before ]]; then
        echo "-- the build before"
        grep -v '^RESULT' "$tmp/before.txt"
        r=$(grep '^RESULT|single|' "$tmp/before.txt") && bSingleFps+=("$(cut -d'|' -f3 <<< "$r")")
        r=$(grep '^RESULT|one|' "$tmp/before.txt") && bOneFps+=("$(cut -d'|' -f3 <<< "$r")") && bOneMs+=("$(cut -d'|' -f4 <<< "$r")")
        r=$(grep '^RESULT|all|' "$tmp/before.txt") && bAllFps+=("$(cut -d'|' -f3 <<< "$r")") && bAllMs+=("$(cut -d'|' -f4 <<< "$r")")
        continue
      fi
      grep -v '^RESULT' "$tmp/ours.txt"
      r=$(grep '^RESULT|single|' "$tmp/ours.txt") && singleFps+=("$(cut -d'|' -f3 <<< "$r")")
      r=$(grep '^RESULT|one|' "$tmp/ours.txt") && oneFps+=("$(cut -d'|' -f3 <<< "$r")") && oneMs+=("$(cut -d'|' -f4 <<< "$r")")
      r=$(grep '^RESULT|all|' "$tmp/ours.txt") && allFps+=("$(cut -d'|' -f3 <<< "$r")") && allMs+=("$(cut -d'|' -f4 <<< "$r")")
      cached+=("$(grep '^RESULT|cached|' "$tmp/ours.txt" | cut -d'|' -f3)")
    done
    one=$(ffrun "$kind" -threads 1 -filter_threads 1 -filter_complex_threads 1)
    all=$(ffrun "$kind")
    printf "ffmpeg %-27s %7.2f fps  %8.2f ms processor a frame\n" "one thread" $one
    printf "ffmpeg %-27s %7.2f fps  %8.2f ms processor a frame\n" "default threads" $all
    ffOneFps+=("$(field "$one" 1)") ffOneMs+=("$(field "$one" 2)") ffAllFps+=("$(field "$all" 1)")
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  done
  awk -v k="$kind" -v of="$(median "${oneFps[@]}")" -v om="$(median "${oneMs[@]}")" -v af="$(median "${allFps[@]}")" \
    -v am="$(median "${allMs[@]}")" -v ff="$(median "${ffOneFps[@]}")" -v fm="$(median "${ffOneMs[@]}")" \
    -v fa="$(median "${ffAllFps[@]}")" -v sf="$(median "${singleFps[@]}")" -v c="$(median "${cached[@]}")" -v n="$runs" 'BEGIN {
    printf "%s, medians of %d: ours %.2f fps on the caller (%.1f ms processor a frame), %.2f fps with all render threads (%.1f ms);", k, n, of, om, af, am
    printf " ffmpeg %.2f fps with one thread (%.1f ms), %.2f fps with its default threads; a cached frame %.3f ms\n", ff, fm, fa, c
    printf "%s: per core %.2fx ffmpeg (processor time a frame); all threads %.2fx ours on one thread (%.2f fps), %.2fx ours on the caller; all threads %.2fx ffmpeg default (frames a second)\n", k, fm / om, af / sf, sf, af / of, af / fa }'
  if [[ -n ${BEFORE:-} && -n ${DIGEST:-} ]]; then
    for who in ours before; do
      exe="$build/bench/video_composite.exe"
      [[ $who == before ]] && exe=$BEFORE
      "$build/wine-exec.sh" "$exe" "Z:${tmp//\//\\}" --frames $FRAMES "${options[@]}" --digest | tr -d '\r' |
        grep '^digest of the timed frames' | awk '{ print $NF }' | sort -u > "$tmp/$who.digest"
    done
    if [[ -s $tmp/ours.digest ]] && cmp -s "$tmp/ours.digest" "$tmp/before.digest"; then
      echo "$kind: every run's frames the same byte for byte as the build before's ($(tr '\n' ' ' < "$tmp/ours.digest"))"
    else
      echo "$kind: THE FRAMES DIFFER: ours $(tr '\n' ' ' < "$tmp/ours.digest"), before $(tr '\n' ' ' < "$tmp/before.digest")"
    fi
  fi
  if [[ -n ${BEFORE:-} ]]; then
    awk -v k="$kind" -v of="$(median "${bOneFps[@]}")" -v om="$(median "${bOneMs[@]}")" -v af="$(median "${bAllFps[@]}")" \
      -v am="$(median "${bAllMs[@]}")" -v sf="$(median "${bSingleFps[@]}")" -v fm="$(median "${ffOneMs[@]}")" -v n="$runs" 'BEGIN {
      printf "%s, the build before, medians of %d: %.2f fps on one thread, %.2f fps on the caller (%.1f ms processor a frame), %.2f fps with all render threads (%.1f ms)\n", k, n, sf, of, om, af, am
      printf "%s, the build before: per core %.2fx ffmpeg; all threads %.2fx its one thread, %.2fx its caller\n", k, fm / om, af / sf, af / of }'
  fi
done
