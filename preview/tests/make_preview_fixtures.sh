#!/usr/bin/env bash
# Makes the media of the preview tests from real photographs, panned so that
# every frame differs: two DV AVIs (625/50, 10 s each; PREVIEW_FIXTURE_FRAMES=N makes them N
# frames long).
# Usage: [PREVIEW_FIXTURE_FRAMES=N] make_preview_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
bg=/usr/share/backgrounds
for f in Kleiber_by_Lukas_Baubkus.jpg Picture_1A_by_freespace.jpg; do
  [ -f "$bg/$f" ] || { echo "missing $bg/$f (lomiri-wallpapers-16.04 and -20.04)" >&2; exit 1; }
done
frames=${PREVIEW_FIXTURE_FRAMES:-250}
# Each photograph is scaled once (to three times the frame's width, in the
# encoder's format), then every frame crops its window out of that picture:
# the same frames as scaling the photograph for each one, in a fraction of
# the time. The two clips are made side by side.
pan() {  # PHOTO W H D OUT
  local scaled=$5.scaled.nut
  ff -i "$bg/$1" -vf "scale=$(( $2 * 3 )):-2" -c:v rawvideo -pix_fmt yuv420p -f nut "$scaled"
  ff -stream_loop -1 -r 25 -i "$scaled" -vf "crop=$2:$3:x='mod(n*$4\,iw-$2)':y='(ih-$3)/3',setsar=1" \
     -frames:v $frames -c:v dvvideo -pix_fmt yuv420p -top 1 -f avi "$5"
  rm -f "$scaled"
}
pan Kleiber_by_Lukas_Baubkus.jpg 720 576 7 dvA.avi &
pan Picture_1A_by_freespace.jpg 720 576 5 dvB.avi &
wait %1
wait %2
# The trimmer's media: 4 s of PAL DV with a stereo 48 kHz tone, and what
# ffprobe reads of it (stream type, frames or samples, duration).
ff -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 4 \
   -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -ar 48000 -f dv dvAV.dv
ffprobe -v error -show_entries stream=codec_type,nb_read_frames,duration_ts,sample_rate,channels -count_frames \
   -of csv=p=0 dvAV.dv > dvAV.probe
# ffmpeg's pictures of its frames 40 and 10 (720x576, bgr24, top row first)
# for the trimmer's snapshots.
for n in 40 10; do
  ff -i dvAV.dv -vf "select=eq(n\\,$n)" -frames:v 1 -f rawvideo -pix_fmt bgr24 "dvAV.frame$n.bgr"
done
# The RMS level (dB) of its left channel from 1 s to 3 s.
ffmpeg -hide_banner -nostdin -ss 1 -t 2 -i dvAV.dv -af "pan=mono|c0=c0,astats" -f null - 2>&1 |
  sed -n 's/.*RMS level dB: \(-\?[0-9.]*\).*/rms,\1/p' | head -1 >> dvAV.probe
# The trimmer's markers: 4 s of a 48 kHz stereo tone as WAV (the tests save
# markers into copies of it), and ffmpeg's decode of it.
ff -f lavfi -i "sine=frequency=660:sample_rate=48000" -t 4 -ac 2 -c:a pcm_s16le tone.wav
ff -i tone.wav -f s16le -c:a pcm_s16le tone.wav.pcm
