#!/usr/bin/env bash
# Makes the media of the track motion render tests from a real photograph
# (the wallpaper packages scripts/test installs): a still at 640x360 with
# square pixels and one at 720x576 for a PAL output.
# Usage: make_motion_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
cd "$out"
photo=/usr/share/backgrounds/Dragonfly_by_Bolly.jpg
[ -f "$photo" ] || { echo "missing $photo (lomiri-wallpapers)" >&2; exit 1; }
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -i "$photo" -vf "scale=640:360:force_original_aspect_ratio=increase,crop=640:360,setsar=1" -frames:v 1 wide.png
ff -i "$photo" -vf "scale=720:576,setsar=1" -frames:v 1 pal.png
