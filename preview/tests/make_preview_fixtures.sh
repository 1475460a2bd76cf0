#!/usr/bin/env bash
# Makes the media of the preview tests from real photographs, panned so that
# every frame differs: two DV AVIs (625/50, 10 s each).
# Usage: make_preview_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
bg=/usr/share/backgrounds
for f in Kleiber_by_Lukas_Baubkus.jpg Picture_1A_by_freespace.jpg; do
  [ -f "$bg/$f" ] || { echo "missing $bg/$f (lomiri-wallpapers-16.04 and -20.04)" >&2; exit 1; }
done
frames=250
pan() {  # W H D
  echo "scale=$(( $1 * 3 )):-2,crop=$1:$2:x='mod(n*$3\,iw-$1)':y='(ih-$2)/3',setsar=1"
}
ff -loop 1 -framerate 25 -i "$bg/Kleiber_by_Lukas_Baubkus.jpg" -vf "$(pan 720 576 7)" -frames:v $frames \
   -c:v dvvideo -pix_fmt yuv420p -top 1 -f avi dvA.avi
ff -loop 1 -framerate 25 -i "$bg/Picture_1A_by_freespace.jpg" -vf "$(pan 720 576 5)" -frames:v $frames \
   -c:v dvvideo -pix_fmt yuv420p -top 1 -f avi dvB.avi
