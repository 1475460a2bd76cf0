#!/usr/bin/env bash
# ffmpeg's decode of the black video the tests wrote: the picture count each
# file should hold, and every sample of every picture Y 16, U and V 128
# (signalstats' least and most of each plane).
# Usage: check_black_video.sh FOLDER
set -euo pipefail
dir=${1:?folder}
fail=0
for entry in black_ntsc_0.m2v:1:720x480 black_ntsc_wide.m2v:30:720x480 black_pal.m2v:26:720x576 black_pal_wide.m2v:26:720x576; do
  IFS=: read -r file frames size <<<"$entry"
  log=$(ffmpeg -hide_banner -nostdin -v warning -f mpegvideo -i "$dir/$file" -f null - 2>&1 || true)
  if [ -n "$log" ]; then echo "$file: ffmpeg says: $log"; fail=1; fi
  stats=$(ffprobe -v error -f lavfi "movie=$dir/$file,signalstats" -show_entries \
    frame_tags=lavfi.signalstats.YMIN,lavfi.signalstats.YMAX,lavfi.signalstats.UMIN,lavfi.signalstats.UMAX,lavfi.signalstats.VMIN,lavfi.signalstats.VMAX \
    -of csv=p=0)
  count=$(grep -c . <<<"$stats")
  bad=$(grep -vc '^16,16,128,128,128,128$' <<<"$stats" || true)
  got=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of default=nw=1:nk=1 "$dir/$file" | head -2 | paste -sd x)
  if [ "$count" != "$frames" ] || [ "$bad" != 0 ] || [ "$got" != "$size" ]; then
    echo "$file: $count pictures (want $frames), $bad not black, size $got (want $size)"; fail=1
  else
    echo "$file: $count black pictures of $size"
  fi
done
exit $fail
