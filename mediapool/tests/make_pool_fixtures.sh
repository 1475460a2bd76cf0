#!/usr/bin/env bash
# Makes the media of the media pool's file tests on the host with ffmpeg:
#  - shaky.avi: a detailed photograph seen through a 320x240 window that a
#    seeded random jitter of up to 20 pixels moves every frame (ffmpeg's crop
#    at each frame's offset), 40 frames at 25 fps, uncompressed BGR;
#    shaky.jitter holds the offsets (x y, one frame a line);
#  - interlaced.avi: a short DV clip (upper field first);
#  - still.png: a photograph for the red-eye tests;
#  - tone.wav, chord.wav: two seconds of stereo tones (48 kHz, 16-bit) for the
#    previews, with tone.f32 and chord.f32, ffmpeg's decoding of them (float
#    samples, left and right interleaved), what the previews must play;
#  - *.ffprobe: what ffprobe reads of each clip (frame count, rate, size, the
#    frames' times), the peer of the frame-timing report.
# Usage: make_pool_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
[ -f "$photo" ] || { echo "missing $photo (lomiri-wallpapers)" >&2; exit 1; }

ff -i "$photo" -vf "scale=640:480,setsar=1" -frames:v 1 world.png
frames=40
seed=71
awk -v seed="$seed" -v n="$frames" 'BEGIN { srand(seed);
  for (i = 0; i < n; ++i) printf "%d %d\n", int(rand() * 41) - 20, int(rand() * 41) - 20 }' > shaky.jitter
i=0
while read -r jx jy; do
  ff -i world.png -vf "crop=320:240:$((160 + jx)):$((120 + jy))" -frames:v 1 "$(printf 'f%03d.png' $i)"
  i=$((i + 1))
done < shaky.jitter
ff -framerate 25 -i f%03d.png -c:v rawvideo -pix_fmt bgr24 -f avi shaky.avi
rm -f f*.png

ff -loop 1 -framerate 25 -i "$photo" -vf "scale=720:576,setsar=16/15" -frames:v 10 -c:v dvvideo -pix_fmt yuv420p \
   -top 1 -f avi interlaced.avi
ff -i "$photo" -vf "scale=160:120,setsar=1" -frames:v 1 still.png

for pair in "tone 440 660" "chord 523 784"; do
  set -- $pair
  ff -f lavfi -i "sine=frequency=$2:sample_rate=48000:duration=2" -f lavfi -i "sine=frequency=$3:sample_rate=48000:duration=2" \
     -filter_complex "[0:a][1:a]amerge=inputs=2" -c:a pcm_s16le "$1.wav"
  ff -i "$1.wav" -f f32le -c:a pcm_f32le "$1.f32"
done

probe() {  # clip
  ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=nb_read_frames,r_frame_rate,width,height -of default=nw=1 "$1" > "${1%.*}.ffprobe"
  ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 "$1" > "${1%.*}.frames"
}
probe shaky.avi
probe interlaced.avi
