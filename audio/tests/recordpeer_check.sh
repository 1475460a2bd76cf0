#!/bin/bash
# Checks the recordings that transport_tests left in the folder with ffprobe
# and ffmpeg: the container and sample format, the channel count, the length
# in frames, the sample rate (the project's), the broadcast-wave time reference, and every sample against the
# test signal written beside each file (NAME.s24, raw 24-bit little-endian).
set -u
dir="$1"
failed=0
passed=0
for expect in "$dir"/*.expect; do
  [ -e "$expect" ] || { echo "no recordings in $dir"; exit 1; }
  name="${expect%.expect}"
  before=$failed
  read -r ext channels frames timeref rate < <(tr -d "\r" < "$expect")
  file="$name.$ext"
  probe=$(ffprobe -v error -select_streams a:0 -of default=noprint_wrappers=1 \
    -show_entries stream=codec_name,channels,sample_rate,duration_ts:format=format_name:format_tags=time_reference "$file")
  want_format=wav; [ "$ext" = w64 ] && want_format=w64
  # ffprobe reckons a Wave64 file's length from its data chunk padded to
  # 8 bytes: a frame more where the padding is there (at 44.1 kHz, not at
  # 48 kHz). The decoded samples below are compared whole either way.
  duration="duration_ts=$frames"
  if [ "$ext" = w64 ] && [ $((frames * channels * 3 % 8)) -ne 0 ]; then duration="duration_ts=$((frames + 1))"; fi
  for line in "codec_name=pcm_s24le" "channels=$channels" "sample_rate=$rate" "$duration" \
              "format_name=$want_format"; do
    if ! grep -qx "$line" <<< "$probe"; then
      echo "FAIL $(basename "$file"): ffprobe lacks $line"; echo "$probe"; failed=$((failed + 1))
    fi
  done
  if [ "$timeref" -ge 0 ] && ! grep -qx "TAG:time_reference=$timeref" <<< "$probe"; then
    echo "FAIL $(basename "$file"): time reference is not $timeref"; echo "$probe"; failed=$((failed + 1))
  fi
  if ! ffmpeg -v error -i "$file" -f s24le -c:a pcm_s24le - | cmp -s - "$name.s24"; then
    echo "FAIL $(basename "$file"): decoded samples differ from the test signal"; failed=$((failed + 1))
  fi
  if [ "$failed" -eq "$before" ]; then passed=$((passed + 1)); echo "ok $(basename "$file")"; fi
done
failures=$(ls "$dir"/*.expect | wc -l)
failures=$((failures - passed))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
