#!/usr/bin/env bash
# The four video scopes of one 1080p frame (bench/scopes.cpp) beside ffmpeg's
# vectorscope, waveform (luminance; RGB parade) and histogram filters on the
# same frame, one thread (-threads 1 -filter_threads 1). ffmpeg's figures are
# frames a second of the filter with its pixel-format conversion, the cost of
# reading the raw frame (a null graph) taken off.
# Usage: bench/scopes.sh [build folder]      FRAMES (200) frames per ffmpeg run
#        bench/scopes.sh --shots OUTDIR [build]   screenshots under Xvfb of the
#            scopes window measuring the frame: all four, vectorscope/waveform
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shots=""
if [ "${1:-}" = --shots ]; then shots=$(realpath -m "$2"); shift 2; fi
build=$(realpath "${1:-$root/build}")
media=$build/bench/scopes_media
bash "$root/preview/scopes/tests/make_scope_fixtures.sh" "$media"
frame="Z:${media//\//\\}\\frame.bgra"
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  . "$root/scripts/xvfb.sh"
  xvfb_start "$build" 1024x800
  for layout in 7 4; do
    /usr/lib/wine/wine64 explorer /desktop=Scopes,1024x800 "$build/bench/scopes.exe" --show "$layout" 10 "$frame" \
      >/dev/null 2>&1 &
    app=$!
    sleep "${SCOPES_SHOT_DELAY:-7}"
    xvfb_grab "$shots/scopes-layout$layout.png"
    echo "saved $shots/scopes-layout$layout.png"
    wait "$app" 2>/dev/null || true
  done
  exit 0
fi
frames=${FRAMES:-200}
"$build/wine-exec.sh" "$build/bench/scopes.exe" "$frame"
run() {  # seconds of processor time for $frames frames through graph $1
  ffmpeg -hide_banner -nostdin -benchmark -threads 1 -filter_threads 1 -stream_loop -1 \
    -f rawvideo -pix_fmt bgra -s 1920x1080 -i "$media/frame.bgra" -frames:v "$frames" \
    -filter_complex "$1" -f null - 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s.*/\1/p'
}
base=$(run "null")
printf 'ffmpeg, one thread (%d frames; reading the frame: %.3f s)\n' "$frames" "$base"
full="scale=out_range=full:out_color_matrix=bt601,format=yuvj444p"
declare -A graphs=(
  [vectorscope]="$full,vectorscope=m=gray:g=none"
  ["waveform (luminance)"]="$full,waveform=m=column:d=overlay:c=1:g=none"
  ["histogram (levels)"]="format=gbrp,histogram=display_mode=stack:components=7"
  ["RGB parade"]="format=gbrp,waveform=m=column:d=parade:c=7:g=none"
  ["all four"]="split=4[a][b][c][d];[a]$full,vectorscope=m=gray:g=none[va];[b]$full,waveform=m=column:d=overlay:c=1:g=none[vb];[c]format=gbrp,histogram=display_mode=stack:components=7[vc];[d]format=gbrp,waveform=m=column:d=parade:c=7:g=none[vd];[va]nullsink;[vb]nullsink;[vc]nullsink;[vd]nullsink"
)
for name in vectorscope "waveform (luminance)" "histogram (levels)" "RGB parade" "all four"; do
  graph=${graphs[$name]}
  [ "$name" = "all four" ] || graph="$graph,nullsink"
  t=$(run "$graph")
  awk -v n="$name" -v t="$t" -v b="$base" -v f="$frames" \
    'BEGIN { d = t - b; if (d <= 0) d = 1e-9; printf "%-28s  1 thread   %9.1f frames/s %8.2f ms/frame\n", n, f / d, 1000 * d / f }'
done
