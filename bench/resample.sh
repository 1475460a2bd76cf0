#!/bin/bash
# Resampler quality and speed against sox `rate -v` on long sweeps over the
# whole band (up and back down) and on tones; the inputs are made here from
# their formulas, which the bench also evaluates at the output times.
# sox's speed is its user + system time (median of three runs) for the
# conversion alone; each case prints the load average beside it.
# Usage: bench/resample.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
tavro_install sox
BUILD=${1:-$TAVRO_BUILD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
raw="-t raw -e floating-point -b 32 -c 1"
bench() { "$BUILD/wine-exec.sh" "$BUILD/bench/resample_bench.exe" "$@" | tr -d '\r'; }
# Processor seconds sox takes for the conversion: the median of three runs.
sox_seconds() {
  local from=$1 to=$2 times=()
  for _ in 1 2 3; do
    times+=("$( { /usr/bin/time -f '%U %S' sox $raw -r "$from" "$work/in.f32" $raw "$work/sox.f32" rate -v "$to"; } 2>&1 |
      awk '{print $1 + $2}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}
run() {  # signal (sweep or tone:HZ), seconds, input rate, output rate
  local signal=$1 seconds=$2 from=$3 to=$4
  bench make "$signal" "$seconds" "$from" "$to" "Z:$work/in.f32"
  local s
  s=$(sox_seconds "$from" "$to")
  echo "[load $(cut -d' ' -f1-3 /proc/loadavg)]"
  bench compare "$signal" "$seconds" "$from" "$to" "Z:$work/in.f32" "Z:$work/sox.f32" "$s"
}
run sweep 60 48000 44100
run sweep 60 44100 48000
run sweep 60 44100 96000
run sweep 60 96000 44100
run tone:1000 600 48000 44100
run tone:15000 60 44100 48000
