#!/usr/bin/env bash
# Checks the snapshot files the preview window tests left in the folder: each
# NAME.expect names the file with its width, height and codec as ffprobe must
# read them, and the EXIF camera make ImageMagick must find (empty: none asked).
set -u
dir="$1"
failed=0
checked=0
for expect in "$dir"/*.expect; do
  [ -e "$expect" ] || { echo "no snapshots in $dir"; exit 1; }
  declare -A e=()
  while IFS='=' read -r key value; do e[$key]="${value%$'\r'}"; done < "$expect"
  file="$dir/${e[file]}"
  checked=$((checked + 1))
  got=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$file" 2>&1)
  want="${e[codec]},${e[width]},${e[height]}"
  if [ "$got" != "$want" ]; then echo "FAIL ${e[file]}: ffprobe reads $got, expected $want"; failed=$((failed + 1)); fi
  if [ -n "${e[make]}" ]; then
    make=$(ffprobe -v error -show_entries frame_tags=Make -of default=nw=1:nk=1 "$file" 2>/dev/null | head -n 1)
    if [ "$make" != "${e[make]}" ]; then echo "FAIL ${e[file]}: EXIF make '$make', expected ${e[make]}"; failed=$((failed + 1)); fi
  fi
  echo "checked ${e[file]}: $got ${e[make]}"
  unset e
done
[ "$failed" -eq 0 ] || exit 1
echo "$checked snapshot files as expected"
