#!/usr/bin/env bash
# Times ffmpeg's dvvideo encoder on one thread against dv_encode_bench (SSE2 set) on
# the same pictures: for every source kind of dv_sources.sh, ten BGRA pictures of each
# system used in a loop for 600 frames. The BGRA to YUV conversion is part of both.
# Each case runs RUNS times (5), ours and ffmpeg's runs taking turns so that both see
# the same load, and the medians are printed.
# Usage: bench/dv_ffmpeg_encode.sh [build dir]; DV_SOURCE_KINDS and RUNS choose what runs.
# BEFORE=PATH runs another build's dv_encode_bench.exe in each run too (its median is
# printed beside ours).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-5}
source "$root/scripts/lib.sh"
source "$root/bench/dv_sources.sh"
tavro_install ffmpeg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in $DV_SOURCE_KINDS; do
  dv_make_source "$kind" 525 "$work/src525.bgra"
  dv_make_source "$kind" 625 "$work/src625.bgra"
  ours="WINEPREFIX='$build/wineprefix' '$build/wine-exec.sh' '$build/bench/dv_encode_bench.exe' --set 3 'Z:$work/src525.bgra' 'Z:$work/src625.bgra'"
  earlier_cmd="WINEPREFIX='$build/wineprefix' '$build/wine-exec.sh' '${BEFORE:-}' --set 3 'Z:$work/src525.bgra' 'Z:$work/src625.bgra'"
  # One run of ours encodes both systems; ffmpeg's runs of each system follow it.
  declare -A our=() theirs=() earlier=()
  for run in $(seq "$runs"); do
    # The other build and ours take turns at going first.
    if [ -n "${BEFORE:-}" ] && [ $((run % 2)) = 1 ]; then before_out=$(eval "$earlier_cmd"); fi
    out=$(eval "$ours")
    if [ -n "${BEFORE:-}" ]; then
      [ $((run % 2)) = 1 ] || before_out=$(eval "$earlier_cmd")
      earlier[525]+=" $(dv_fps_of "$before_out" '$1 == "525/60"')"
      earlier[625]+=" $(dv_fps_of "$before_out" '$1 == "625/50"')"
    fi
    for sys in 525 625; do
      if [ $sys = 525 ]; then size=720x480; rate=30000/1001; pix=yuv411p; name=525/60; else size=720x576; rate=25; pix=yuv420p; name=625/50; fi
      our[$sys]+=" $(dv_fps_of "$out" "\$1 == \"$name\"")"
      theirs[$sys]+=" $(dv_ffmpeg_once 600 -f rawvideo -pix_fmt bgra -s $size -r $rate -stream_loop 59 -i "$work/src$sys.bgra" \
        -threads 1 -c:v dvvideo -pix_fmt $pix -f null -)"
    done
  done
  for sys in 525 625; do
    name=$([ $sys = 525 ] && echo 525/60 || echo 625/50)
    # shellcheck disable=SC2086 # the lists are space-separated figures
    o=$(dv_median ${our[$sys]}) t=$(dv_median ${theirs[$sys]})
    printf '%-12s %s encode from BGRA: ours (SSE2) %7.1f fps; ffmpeg dvvideo %7.1f fps (%sx)\n' \
      "$kind" $name "$o" "$t" "$(dv_ratio "$o" "$t")"
    if [ -n "${BEFORE:-}" ]; then
      # shellcheck disable=SC2086
      b=$(dv_median ${earlier[$sys]})
      printf '%-12s %s encode from BGRA: before  %7.1f fps (%sx)\n' "$kind" $name "$b" "$(dv_ratio "$b" "$t")"
    fi
  done
done
