#!/bin/bash
# Resampler quality against sox on tones and a sweep: bench/resample.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
tavro_install sox
BUILD=${1:-$TAVRO_BUILD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
raw="-t raw -e floating-point -b 32 -c 1"
run() {  # name, input rate, output rate, synth arguments, tone Hz (0 for none)
  local name=$1 from=$2 to=$3 synth=$4 tone=$5
  sox -n $raw -r "$from" "$work/in.f32" synth 4 $synth vol 0.5
  sox $raw -r "$from" "$work/in.f32" $raw "$work/sox.f32" rate -v "$to"
  echo "$name, $from -> $to Hz:"
  "$BUILD/wine-exec.sh" "$BUILD/bench/resample_bench.exe" "Z:$work/in.f32" "$from" "$to" "Z:$work/sox.f32" "$tone"
}
run "1 kHz tone" 48000 44100 "sine 1000" 1000
run "15 kHz tone" 44100 48000 "sine 15000" 15000
run "5 kHz tone" 44100 96000 "sine 5000" 5000
run "sweep 20 Hz - 20 kHz" 48000 44100 "sine 20-20000" 0
run "sweep 20 Hz - 20 kHz" 44100 48000 "sine 20-20000" 0
