#!/bin/bash
# The engine mixer beside ffmpeg mixing the same project from the same files in
# the same run: N stereo tracks of 48 kHz WAV events (tones with vibrato and
# overtones over independent pink noise per channel, 10 s per file), each
# track with its volume ramp, pan and fades, summed for 60 s. Three inputs:
# 16-bit with 32 files used by the tracks in turn (files shared), and 16- and
# 24-bit with one distinct file per track (distinct files). ffmpeg reads the
# same files looped (-stream_loop) through adelay, afade, volume, pan and amix,
# on one thread (-filter_complex_threads 1). Ours and ffmpeg run in turns,
# RUNS times (3 by default), each line with the load average beside it; the
# medians close the output, per core being 60 s over the processor time (ours
# with one stream worker, ffmpeg's user + system time).
# Last, the disk reader's sequential read of a 5-minute 24-bit file beside
# ReadFile on the same file.
# OPTIONS are handed to every mix pass ("--ahead off", "--reads inline": see
# bench/audio_engine.cpp); each of our lines also gives the mixing thread's own
# processor time beside the whole process's.
# Usage: RUNS=3 OPTIONS= bench/audio_engine.sh [build folder] [tracks...]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
tavro_install ffmpeg
BUILD=${1:-$TAVRO_BUILD}
shift || true
counts=${*:-32 128}
runs=${RUNS:-3}
most=0
for n in $counts; do ((n > most)) && most=$n; done
((most < 32)) && most=32
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/16" "$tmp/24"
# One source per file index, written once as 16-bit and once as 24-bit.
for ((i = 1; i <= most; i++)); do
  f=$((90 + 23 * (i % 64) + i / 64 * 11))
  name=track$(printf %02d $i).wav
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "aevalsrc=0.25*sin(2*PI*$f*t+3*sin(2*PI*5*t))+0.08*sin(2*PI*$((3 * f))*t)|0.25*sin(2*PI*$((2 * f))*t)*(0.6+0.4*sin(2*PI*0.3*t)):s=48000:d=10" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:sample_rate=48000:duration=10:seed=$i" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:sample_rate=48000:duration=10:seed=$((i + 1000))" \
    -filter_complex "[1][2]amerge=inputs=2[n];[0][n]amix=inputs=2:normalize=0,asplit[a][b]" \
    -map '[a]' -ac 2 -c:a pcm_s16le "$tmp/16/$name" -map '[b]' -ac 2 -c:a pcm_s24le "$tmp/24/$name"
done
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=300:seed=5" \
  -ac 2 -c:a pcm_s24le "$tmp/long.wav"
load() { echo "load $(cut -d' ' -f1-3 /proc/loadavg)"; }
log=$tmp/lines
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

# ffmpeg's graph of the same mix: n tracks over the first `files` files of a folder.
ffmix() {
  local folder=$1 files=$2 n=$3 inputs="" graph=""
  for ((i = 0; i < n; i++)); do
    inputs+=" -stream_loop -1 -i $folder/track$(printf %02d $((i % files + 1))).wav"
    pan=$(awk -v t=$i 'BEGIN { p = (t % 9) / 4 - 1; a = (p + 1) * 3.14159265358979 / 4; printf "%.6f|c1=%.6f", cos(a), sin(a) }')
    graph+="[$i:a]adelay=$(((i % 4) * 250)):all=1,atrim=duration=60,afade=t=in:d=1,"
    graph+="volume='(1/$n)*if(lt(t,25),1-0.5*t/25,0.5+0.5*min((t-25)/25,1))':eval=frame,pan=stereo|c0=${pan/|c1=/*c0|c1=}*c1[a$i];"
  done
  for ((i = 0; i < n; i++)); do graph+="[a$i]"; done
  graph+="amix=inputs=$n:normalize=0[out]"
  ffmpeg -hide_banner -nostdin -benchmark -filter_complex_threads 1 $inputs -filter_complex "$graph" \
    -map "[out]" -f null - 2>&1 | grep -o 'utime=[0-9.]*s.*rtime=[0-9.]*s'
}

for ((run = 1; run <= runs; run++)); do
  echo "== run $run of $runs"
  for input in "16 32 files shared" "16 0 distinct files" "24 0 distinct files"; do
    set -- $input
    bits=$1 files=$2 label="$bits-bit, ${*:3}"
    for n in $counts; do
      use=$files
      ((use == 0)) && use=$n
      ours=$("$BUILD/wine-exec.sh" "$BUILD/bench/audio_engine.exe" "Z:$tmp/$bits" --files $use ${OPTIONS:-} $n | tr -d '\r')
      echo "$ours" | sed "s/\$/   [$(load)]/"
      echo "$ours" | awk -v key="$n tracks, $label" '
        / 1 worker /  { for (i = 1; i <= NF; i++) if ($i == "per") print key "|ours, 1 worker, per core|" $(i - 2) }
        / workers: /  { for (i = 1; i <= NF; i++) if ($i == "real") print key "|ours, all workers|" $(i - 2) }' >>"$log"
      times=$(ffmix "$tmp/$bits" $use $n)
      rtime=$(echo "$times" | grep -o 'rtime=[0-9.]*' | cut -d= -f2)
      utime=$(echo "$times" | grep -o 'utime=[0-9.]*' | cut -d= -f2)
      stime=$(echo "$times" | grep -o 'stime=[0-9.]*' | cut -d= -f2)
      core=$(awk -v u=$utime -v s=$stime 'BEGIN { printf "%.1f", 60 / (u + s) }')
      echo "ffmpeg, $n tracks ($label): $rtime s for 60 s of mix, $(awk -v t=$rtime 'BEGIN { printf "%.1f", 60 / t }') x real time, $core x per core (user $utime s, system $stime s)   [$(load)]"
      echo "$n tracks, $label|ffmpeg, per core|$core" >>"$log"
    done
  done
  "$BUILD/wine-exec.sh" "$BUILD/bench/audio_engine.exe" --sequential "Z:$tmp/long.wav" | tr -d '\r' | sed "1s/\$/   [$(load)]/"
done

echo "== medians of $runs runs (x real time)"
awk -F'|' '{ v[$1 "|" $2] = v[$1 "|" $2] " " $3; order[$1 "|" $2] = NR }
  END {
    for (k in v) {
      n = split(substr(v[k], 2), a, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
      split(k, kk, "|")
      printf "%-44s %-28s %7.1f\n", kk[1], kk[2], a[int((n + 1) / 2)]
    }
  }' "$log" | sort
