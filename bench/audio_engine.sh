#!/bin/bash
# The engine mixer beside ffmpeg mixing the same project from the same files in
# the same run: N stereo tracks of 48 kHz 16-bit WAV events (tones with
# vibrato and overtones over independent pink noise per channel, 32 files of
# 10 s used by the tracks in turn), each track with its volume ramp, pan and
# fades, summed for 60 s. ffmpeg reads the files looped (-stream_loop) through
# adelay, afade, volume, pan and amix, on one thread (-filter_complex_threads 1).
# Usage: bench/audio_engine.sh [build folder] [tracks...]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
tavro_install ffmpeg
BUILD=${1:-$TAVRO_BUILD}
shift || true
counts=${*:-32 128}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((i = 1; i <= 32; i++)); do
  f=$((90 + 23 * i))
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "aevalsrc=0.25*sin(2*PI*$f*t+3*sin(2*PI*5*t))+0.08*sin(2*PI*$((3 * f))*t)|0.25*sin(2*PI*$((2 * f))*t)*(0.6+0.4*sin(2*PI*0.3*t)):s=48000:d=10" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:sample_rate=48000:duration=10:seed=$i" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:sample_rate=48000:duration=10:seed=$((i + 1000))" \
    -filter_complex "[1][2]amerge=inputs=2[n];[0][n]amix=inputs=2:normalize=0" \
    -ac 2 -c:a pcm_s16le "$tmp/track$(printf %02d $i).wav"
done
# Other programs on the machine take cores from the workers: the load is shown.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
"$BUILD/wine-exec.sh" "$BUILD/bench/audio_engine.exe" "Z:$tmp" $counts
for n in $counts; do
  inputs="" graph=""
  for ((i = 0; i < n; i++)); do
    inputs+=" -stream_loop -1 -i $tmp/track$(printf %02d $((i % 32 + 1))).wav"
    pan=$(awk -v t=$i 'BEGIN { p = (t % 9) / 4 - 1; a = (p + 1) * 3.14159265358979 / 4; printf "%.6f|c1=%.6f", cos(a), sin(a) }')
    graph+="[$i:a]adelay=$(((i % 4) * 250)):all=1,atrim=duration=60,afade=t=in:d=1,"
    graph+="volume='(1/$n)*if(lt(t,25),1-0.5*t/25,0.5+0.5*min((t-25)/25,1))':eval=frame,pan=stereo|c0=${pan/|c1=/*c0|c1=}*c1[a$i];"
  done
  for ((i = 0; i < n; i++)); do graph+="[a$i]"; done
  graph+="amix=inputs=$n:normalize=0[out]"
  times=$(ffmpeg -hide_banner -nostdin -benchmark -filter_complex_threads 1 $inputs -filter_complex "$graph" \
    -map "[out]" -f null - 2>&1 | grep -o 'utime=[0-9.]*s.*rtime=[0-9.]*s')
  rtime=$(echo "$times" | grep -o 'rtime=[0-9.]*' | cut -d= -f2)
  utime=$(echo "$times" | grep -o 'utime=[0-9.]*' | cut -d= -f2)
  echo "ffmpeg, $n tracks: $rtime s for 60 s of mix, $(awk -v t=$rtime 'BEGIN { printf "%.1f", 60 / t }') x real time (user $utime s)"
done
