#!/usr/bin/env bash
# Checks the files the metadata writer tests rewrote (DIR/metasaved): ffprobe
# reads each without complaint as the same container with the same streams,
# and ffmpeg decodes every stream to the same hash as the original fixture's
# (named in FILE.source).
# Usage: check_meta_files.sh DIR
set -u
dir="$1"
failed=0
checked=0
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
probe() { ffprobe -v error -show_entries format=format_name:stream=codec_name,sample_rate,channels,width,height,nb_frames -of compact "$1"; }
hash() { ffmpeg -hide_banner -nostdin -v error -i "$1" -map 0 -f streamhash -hash md5 - 2>&1; }
for source in "$dir"/metasaved/*.source; do
  [ -e "$source" ] || { echo "no rewritten files in $dir/metasaved"; exit 1; }
  saved="${source%.source}"
  original="$dir/$(tr -d '\r\n' < "$source")"
  name=$(basename "$saved")
  checked=$((checked + 1))
  errors=$(ffprobe -v error "$saved" 2>&1 >/dev/null)
  [ -z "$errors" ] || fail "$name" "ffprobe: $errors"
  [ "$(probe "$saved" 2>&1)" = "$(probe "$original" 2>&1)" ] || fail "$name" "streams differ: $(probe "$saved" 2>&1 | tr '\n' ' ')"
  [ "$(hash "$saved")" = "$(hash "$original")" ] || fail "$name" "decoded streams differ from $(basename "$original")"
done
echo "$checked files checked, $failed failed"
[ "$failed" = 0 ]
