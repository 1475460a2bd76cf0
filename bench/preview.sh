#!/usr/bin/env bash
# The Video Preview window playing 1080p25 timelines (bench/preview.cpp): makes
# the media (the preview tests' two DV clips and two 1080p H.264 clips of the
# same photographs) and runs the cases, two passes each.
# Usage: bench/preview.sh [build folder]           the figures
#        bench/preview.sh --shots OUTDIR [build]   screenshots under Xvfb of a
#            DV clip with the grid and a two-track cross-fade with safe areas
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shots=""
if [ "${1:-}" = --shots ]; then shots=$(realpath -m "$2"); shift 2; fi
build=$(realpath "${1:-$root/build}")
media=${PREVIEW_BENCH_MEDIA:-$build/bench/preview_media}
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
if [ ! -f "$media/hB.mp4" ]; then
  bash "$root/preview/tests/make_preview_fixtures.sh" "$media"
  bg=/usr/share/backgrounds
  pan() { echo "scale=$(( $1 * 3 )):-2,crop=$1:$2:x='mod(n*$3\,iw-$1)':y='(ih-$2)/3',setsar=1"; }
  ff -loop 1 -framerate 25 -i "$bg/Kleiber_by_Lukas_Baubkus.jpg" -vf "$(pan 1920 1080 9)" -frames:v 250 \
     -c:v libx264 -preset fast -crf 18 -g 25 -pix_fmt yuv420p "$media/hA.mp4"
  ff -loop 1 -framerate 25 -i "$bg/Picture_1A_by_freespace.jpg" -vf "$(pan 1920 1080 7)" -frames:v 250 \
     -c:v libx264 -preset fast -crf 18 -g 25 -pix_fmt yuv420p "$media/hB.mp4"
fi
export TAVRO_FRAME_FIXTURES="Z:${media//\//\\}"
exe="$build/bench/preview.exe"
if [ -z "$shots" ]; then
  exec "$build/wine-exec.sh" "$exe" --gtest_filter=-*.Shot
fi
# Screenshots: a prefix of its own with the X11 driver, on an Xvfb display.
mkdir -p "$shots"
. "$root/scripts/xvfb.sh"
xvfb_start "$build" 1024x800
for which in dv crossfade; do
  TAVRO_PREVIEW_SHOT=$which TAVRO_PREVIEW_SHOT_SECONDS=12 \
    /usr/lib/wine/wine64 explorer /desktop=Preview,1024x800 "$exe" --gtest_filter=*.Shot >/dev/null 2>&1 &
  app=$!
  sleep "${PREVIEW_SHOT_DELAY:-9}"
  xvfb_grab "$shots/preview-$which.png"
  echo "saved $shots/preview-$which.png"
  wait "$app" 2>/dev/null || true
done
