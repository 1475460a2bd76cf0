#!/usr/bin/env bash
# Times ffmpeg's DV decoder on one thread against the dv benchmark on the same frames:
# for every source kind of dv_sources.sh, 600 frames of each system encoded by ffmpeg,
# decoded at full size (ffmpeg to its native planes and to BGRA) and at half size (its
# reduced-resolution decode to BGRA). Each case runs RUNS times (5), ours and ffmpeg's
# runs taking turns so that both see the same load, and the medians are printed. Ours
# times at least two seconds of thread time over the same frames (the thread clock is coarse).
# Usage: bench/dv_ffmpeg.sh [build folder]; DV_SOURCE_KINDS and RUNS choose what runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-5}
source "$root/bench/dv_sources.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
for kind in $DV_SOURCE_KINDS; do
  for sys in 525 625; do
    if [ $sys = 525 ]; then size=720x480 rate=30000/1001 pix=yuv411p; else size=720x576 rate=25 pix=yuv420p; fi
    dv_make_source "$kind" $sys "$tmp/src$sys.bgra"
    ff -f rawvideo -pix_fmt bgra -s $size -r $rate -i "$tmp/src$sys.bgra" -c:v dvvideo -pix_fmt $pix -f dv "$tmp/ten$sys.dv"
    for _ in $(seq 60); do cat "$tmp/ten$sys.dv"; done > "$tmp/b$sys.dv"
  done
  ours="WINEDEBUG=-all '$build/wine-exec.sh' '$build/bench/dv.exe' 'Z:$tmp/b525.dv' 'Z:$tmp/b625.dv'"
  # One run of ours times both systems; ffmpeg's runs of each system follow it.
  declare -A full=() half=() native=() bgra=() lowres=()
  for run in $(seq "$runs"); do
    out=$(eval "$ours")
    for sys in 525 625; do
      name=$([ $sys = 525 ] && echo 525/60 || echo 625/50)
      full[$sys]+=" $(dv_fps_of "$out" "\$1 == \"$name\"")"
      half[$sys]+=" $(dv_fps_of "$out" "\$1 == \"half\" && \$2 ~ \"$name\"")"
      native[$sys]+=" $(dv_ffmpeg_once 600 -threads 1 -i "$tmp/b$sys.dv" -threads 1 -f null -)"
      bgra[$sys]+=" $(dv_ffmpeg_once 600 -threads 1 -i "$tmp/b$sys.dv" -threads 1 -pix_fmt bgra -f null -)"
      lowres[$sys]+=" $(dv_ffmpeg_once 600 -threads 1 -lowres 1 -i "$tmp/b$sys.dv" -threads 1 -pix_fmt bgra -f null -)"
    done
  done
  for sys in 525 625; do
    name=$([ $sys = 525 ] && echo 525/60 || echo 625/50)
    # shellcheck disable=SC2086 # the lists are space-separated figures
    f=$(dv_median ${full[$sys]}) h=$(dv_median ${half[$sys]}) n=$(dv_median ${native[$sys]})
    # shellcheck disable=SC2086
    b=$(dv_median ${bgra[$sys]}) l=$(dv_median ${lowres[$sys]})
    printf '%-12s %s decode to BGRA: ours %7.1f fps; ffmpeg native %7.1f fps (%sx), to BGRA %7.1f fps (%sx)\n' \
      "$kind" $name "$f" "$n" "$(dv_ratio "$f" "$n")" "$b" "$(dv_ratio "$f" "$b")"
    printf '%-12s %s half size:      ours %7.1f fps; ffmpeg -lowres 1 to BGRA %7.1f fps (%sx)\n' \
      "$kind" $name "$h" "$l" "$(dv_ratio "$h" "$l")"
  done
done
