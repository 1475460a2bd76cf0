#!/usr/bin/env bash
# ffmpeg's readeia608 reads the caption line of every frame that
# line21_peer_frames wrote and finds exactly the pairs it drew.
# Usage: line21_peer_check.sh <folder>
set -euo pipefail
folder=$1
read_pairs=$folder/line21_peer_read.txt
ffmpeg -v error -f rawvideo -pix_fmt uyvy422 -s 720x486 -r 30000/1001 -i "$folder/line21_peer.uyvy" \
  -vf "readeia608,metadata=mode=print:file=-" -f null - 2>/dev/null |
  awk '/^frame:/ { split($1, f, ":"); frame = f[2] } /readeia608\.0\.cc=/ { sub(/.*cc=/, ""); print frame, tolower($0) }' \
  > "$read_pairs"
expected=$(wc -l < "$folder/line21_peer_pairs.txt")
read=$(wc -l < "$read_pairs")
if ! diff -q "$folder/line21_peer_pairs.txt" "$read_pairs" > /dev/null; then
  echo "readeia608 read $read of $expected frames' pairs; first differences (frame pair):" >&2
  diff "$folder/line21_peer_pairs.txt" "$read_pairs" | head -10 >&2
  exit 1
fi
echo "readeia608 read all $expected pairs exactly"
