#!/usr/bin/env bash
# Makes the broadcast-wave files the reader's tests open, with ffmpeg writing
# the bext chunk, and lists what ffprobe reads from each: name, time
# reference, sample rate, channels, samples.
set -euo pipefail
out="$1"
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
bext() { ff -f lavfi -i "$1" -ac "$2" -c:a pcm_s16le -write_bext 1 -metadata time_reference="$3" \
  -metadata origination_date="$4" -metadata origination_time=10:00:00 -metadata description="take $5" \
  -metadata originator=tavro-tests "$out/$5.wav"; }
bext "sine=frequency=440:sample_rate=48000:duration=2" 2 480000 2026-01-02 ts10
bext "sine=frequency=330:sample_rate=48000:duration=1" 2 144000 2026-01-02 ts3
bext "sine=frequency=550:sample_rate=44100:duration=1" 1 0 2026-01-02 mono
bext "sine=frequency=220:sample_rate=48000:duration=1" 4 96000 2026-01-02 quad
bext "sine=frequency=660:sample_rate=48000:duration=1" 2 240000 2025-12-31 otherday
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -ac 2 -c:a pcm_s16le "$out/plain.wav"
# A description far wider than the import dialog's field for it.
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -ac 2 -c:a pcm_s16le -write_bext 1 \
  -metadata time_reference=48000 -metadata origination_date=2026-01-02 -metadata origination_time=10:00:00 \
  -metadata originator=tavro-tests -metadata description="$(printf 'the long take of scene %s, ' 1 2 3 4 5 6 7 8)end" \
  "$out/longtext.wav"
: > "$out/ffprobe.txt"
for f in ts10 ts3 mono quad otherday plain; do
  ref=$(ffprobe -v error -show_entries format_tags=time_reference -of default=nw=1:nk=1 "$out/$f.wav")
  stream=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels,duration_ts -of csv=p=0 "$out/$f.wav")
  echo "$f ${ref:-none} ${stream//,/ }" >> "$out/ffprobe.txt"
done
cat "$out/ffprobe.txt"
