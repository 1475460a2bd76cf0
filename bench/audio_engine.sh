#!/bin/bash
# The engine mixer beside ffmpeg mixing the same shape of project: N stereo
# tones with volume ramps and pans summed for 60 s. bench/audio_engine.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
tavro_install ffmpeg
BUILD=${1:-$TAVRO_BUILD}
"$BUILD/wine-exec.sh" "$BUILD/bench/audio_engine.exe" 32 128
for n in 32 128; do
  inputs="" graph=""
  for ((i = 0; i < n; i++)); do
    inputs+=" -f lavfi -i sine=frequency=$((110 + 7 * i)):sample_rate=48000:duration=60"
    graph+="[$i:a]aformat=channel_layouts=stereo,volume='1-0.5*min(t/25,1)':eval=frame,pan=stereo|c0=0.7*c0|c1=0.7*c1[a$i];"
  done
  for ((i = 0; i < n; i++)); do graph+="[a$i]"; done
  graph+="amix=inputs=$n:normalize=0[out]"
  start=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error $inputs -filter_complex "$graph" -map "[out]" -f null -
  end=$(date +%s.%N)
  echo "ffmpeg, $n tracks: $(echo "$end - $start" | bc) s for 60 s of mix ($(echo "60 / ($end - $start)" | bc -l | cut -c1-6) x real time)"
done
