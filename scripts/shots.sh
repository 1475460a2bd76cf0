#!/usr/bin/env bash
# Screenshots of tavro.exe as a user meets it, under Xvfb with Wine's X11
# driver in a new prefix of the build's (BUILD/wineprefix-x11, made anew), as
# PNG files in OUTDIR: the default layout with three media named on the
# command line (a 1080p25 H.264 clip with AAC, a PAL DV clip, a 1280x720
# PNG and a WAV, made with ffmpeg in OUTDIR/media), the Video Preview while playing
# (Home, then Space), and each tool window of the View menu (its key pressed
# once and again: one of the two pictures shows it open).
# Usage: scripts/shots.sh OUTDIR [build]; TAVRO_SCREEN=1024x768 picks another screen size (1600x1000).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:?output folder}")
build=$(realpath "${2:-$root/build}")
media=$out/media
mkdir -p "$media"
. "$root/scripts/lib.sh"
tavro_install xdotool ffmpeg
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
[ -f "$media/hd.mp4" ] || ff -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=6 -f lavfi -i sine=frequency=440:duration=6 \
  -c:v libx264 -preset fast -pix_fmt yuv420p -c:a aac -shortest "$media/hd.mp4"
[ -f "$media/pal.avi" ] || ff -f lavfi -i smptebars=size=720x576:rate=25:duration=4 \
  -f lavfi -i sine=frequency=660:sample_rate=48000:duration=4 -target pal-dv -shortest "$media/pal.avi"
[ -f "$media/still.png" ] || ff -f lavfi -i testsrc=size=1280x720 -frames:v 1 "$media/still.png"
[ -f "$media/tone.wav" ] || ff -f lavfi -i sine=frequency=330:sample_rate=48000:duration=3 -ac 2 -c:a pcm_s16le "$media/tone.wav"

. "$root/scripts/xvfb.sh"
rm -rf "$build/wineprefix-x11"
screen=${TAVRO_SCREEN:-1600x1000}
xvfb_start "$build" "$screen"
win() { echo "Z:${1//\//\\}"; }
"$TAVRO_WINE64" explorer /desktop=Tavro,"$screen" "$build/shell/tavro.exe" \
  "$(win "$media/hd.mp4")" "$(win "$media/pal.avi")" "$(win "$media/still.png")" "$(win "$media/tone.wav")" >/dev/null 2>&1 &
sleep "${TAVRO_SCREENSHOT_DELAY:-25}"
# The notices and questions the program shows over the frame on a first run
# (the file types' association, the audio proxy's notice) are shot and
# answered with Enter, each as it comes, until none has come for a while.
boxes=0
answer_boxes() {
  local quiet=0
  while [ $quiet -lt "${1:-4}" ]; do
    if xdotool search --onlyvisible --name '^Tavro( Raz)?$' >/dev/null 2>&1; then
      boxes=$((boxes + 1))
      xvfb_grab "$out/00-notice-$boxes.png"
      xdotool key Return
      quiet=0
    else
      quiet=$((quiet + 1))
    fi
    sleep 1
  done
}
answer_boxes 8
xvfb_grab "$out/00-default-layout.png"
xdotool key Home
sleep 2
answer_boxes 2
xvfb_grab "$out/01-cursor-at-start.png"
xdotool key space
sleep 2
xvfb_grab "$out/02-playing.png"
sleep 4
xvfb_grab "$out/03-playing-later.png"
xdotool key space
sleep 1
n=10
for window in explorer:alt+1 trimmer:alt+2 mixer:alt+3 video-preview:alt+4 project-media:alt+5 edit-details:alt+6 \
  transitions:alt+7 video-fx:alt+8 media-generators:alt+9 plug-in-manager:ctrl+alt+1 video-scopes:ctrl+alt+2 \
  surround-panner:ctrl+alt+3 script-editor:ctrl+alt+0; do
  for pass in a b; do
    xdotool key "${window#*:}"
    sleep 2
    xvfb_grab "$out/$n-${window%%:*}-$pass.png"
  done
  n=$((n + 1))
done
log "screenshots in $out"
