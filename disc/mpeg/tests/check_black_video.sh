#!/usr/bin/env bash
# ffmpeg's decode of the black video the tests wrote: the picture count each
# file should hold, and every sample of every picture Y 16, U and V 128
# (signalstats' least and most of each plane). mpeg2dec decodes each without
# a word beyond its banner and count, to as many pictures, each of them the
# all-black picture (the digest of its pgm output).
# Usage: check_black_video.sh FOLDER
set -euo pipefail
dir=$(cd "${1:?folder}" && pwd)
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
# mpeg2dec's pgm of a black picture: the luma plane at 16, then the two chroma
# planes side by side below it at 128.
black_pgm_digest() {  # width height
  { printf 'P5\n%d %d\n255\n' "$1" $(($2 * 3 / 2))
    head -c $(($1 * $2)) /dev/zero | tr '\0' '\020'
    head -c $(($1 * $2 / 2)) /dev/zero | tr '\0' '\200'; } | md5sum | cut -d' ' -f1
}
for entry in black_ntsc_0.m2v:1:720:480 black_ntsc_wide.m2v:30:720:480 black_pal.m2v:26:720:576 black_pal_wide.m2v:26:720:576; do
  IFS=: read -r file frames w h <<<"$entry"
  digests=$(cd "$dir" && mpeg2dec -o md5 "$file" 2>"$dir/mpeg2dec.log" | cut -d' ' -f1)
  words=$(grep -v -e '^libmpeg2-' -e '^$' -e '^[0-9]* frames decoded in ' "$dir/mpeg2dec.log" || true)
  decoded=$(sed -n 's/^\([0-9]*\) frames decoded in .*/\1/p' "$dir/mpeg2dec.log")
  count=$(grep -c . <<<"$digests" || true)
  bad=$(grep -vc "^$(black_pgm_digest "$w" "$h")\$" <<<"$digests" || true)
  if [ -n "$words" ] || [ "$decoded" != "$frames" ] || [ "$count" != "$frames" ] || [ "$bad" != 0 ]; then
    echo "$file: mpeg2dec decoded ${decoded:-no} pictures, $count digests (want $frames), $bad not black; it says: $words"
    fail=1
  else
    echo "$file: mpeg2dec decodes $count black pictures without a word"
  fi
  rm -f "$dir/mpeg2dec.log" "$dir"/*.pgm
done
exit $fail
