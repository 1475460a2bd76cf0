#!/bin/bash
# Checks the real-time renders that shell_tests left in the folder with
# ffprobe and ffmpeg: a WAV container, the sample format, two channels at
# 48 kHz, the length in frames, and every sample against the mixdown written
# beside each file (NAME.raw, in the file's own sample format). A render whose
# .expect names sox as a third word is decoded by sox as well and must give
# the same samples.
set -u
dir="$1"
failed=0
passed=0
for expect in "$dir"/*.expect; do
  [ -e "$expect" ] || { echo "no renders in $dir"; exit 1; }
  name="${expect%.expect}"
  file="$name.wav"
  before=$failed
  read -r codec frames peer < <(tr -d "\r" < "$expect")
  probe=$(ffprobe -v error -select_streams a:0 -of default=noprint_wrappers=1 \
    -show_entries stream=codec_name,channels,sample_rate,duration_ts:format=format_name "$file")
  for line in "codec_name=$codec" "channels=2" "sample_rate=48000" "duration_ts=$frames" "format_name=wav"; do
    if ! grep -qx "$line" <<< "$probe"; then
      echo "FAIL $(basename "$file"): ffprobe lacks $line"; echo "$probe"; failed=$((failed + 1))
    fi
  done
  raw_format="${codec#pcm_}"
  if ! ffmpeg -v error -i "$file" -f "$raw_format" -c:a "$codec" - | cmp -s - "$name.raw"; then
    echo "FAIL $(basename "$file"): decoded samples differ from the mixdown"; failed=$((failed + 1))
  fi
  if [ "${peer:-}" = sox ]; then
    if [ "$(soxi -s "$file")" != "$frames" ] || [ "$(soxi -r "$file")" != 48000 ]; then
      echo "FAIL $(basename "$file"): sox reads another length or rate"; soxi "$file"; failed=$((failed + 1))
    elif ! sox "$file" -t raw - | cmp -s - "$name.raw"; then
      echo "FAIL $(basename "$file"): sox decodes other samples than the mixdown"; failed=$((failed + 1))
    fi
  fi
  if [ "$failed" -eq "$before" ]; then passed=$((passed + 1)); echo "ok $(basename "$file")"; fi
done
failures=$(ls "$dir"/*.expect | wc -l)
failures=$((failures - passed))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
