#!/bin/bash
# Checks the AVI files transport_tests stamped (<name>_stamped.avi beside
# <name>.avi) with ffprobe and ffmpeg: the stamp's INFO items are read back as
# the file's tags, and every frame and audio packet decodes as in the
# unstamped file.
set -u
dir="$1"
failed=0
checked=0
for stamped in "$dir"/*_stamped.avi; do
  [ -e "$stamped" ] || { echo "no stamped files in $dir"; exit 1; }
  original="${stamped%_stamped.avi}.avi"
  name=$(basename "$stamped")
  tags=$(ffprobe -v error -show_entries format_tags=TAPE,TCOD,TCDO,VMAJ,VMIN -of default=noprint_wrappers=1 "$stamped")
  for line in "TAG:TAPE=Tape 12" "TAG:TCOD=36000000" "TAG:TCDO=72000000" "TAG:VMAJ=3" "TAG:VMIN=0"; do
    if ! grep -qx "$line" <<< "$tags"; then
      echo "FAIL $name: ffprobe lacks $line"; echo "$tags"; failed=$((failed + 1))
    fi
  done
  want=$(ffmpeg -v error -i "$original" -map 0 -c copy -f framemd5 - | grep -v '^#')
  got=$(ffmpeg -v error -i "$stamped" -map 0 -c copy -f framemd5 - | grep -v '^#')
  if [ -z "$want" ] || [ "$want" != "$got" ]; then
    echo "FAIL $name: its packets differ from the unstamped file's"; failed=$((failed + 1))
  fi
  checked=$((checked + 1))
  echo "checked $name"
done
echo "$checked files, $failed failures"
[ "$failed" -eq 0 ] && [ "$checked" -ge 3 ]
