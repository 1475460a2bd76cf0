# Sourced by the video benchmarks' scripts: 1080p 25 fps H.264 files of real
# photographs panned across (the wallpaper packages scripts/test installs).
# make_panned_h264 FOLDER PREFIX FRAMES PICTURE...: the n-th picture becomes
# FOLDER/PREFIX<A, B, ...>.mp4, each panned at its own speed. PANNED_NOISE=N
# adds temporal noise of strength N (ffmpeg's noise filter) over the pictures.
make_panned_h264() {
  local folder=$1 prefix=$2 frames=$3 i=0 picture letter
  shift 3
  for picture in "$@"; do
    letter=$(printf "\\x$(printf %x $((65 + i)))")
    ffmpeg -hide_banner -loglevel error -nostdin -y -loop 1 -framerate 25 -i "/usr/share/backgrounds/$picture" \
      -vf "scale=3840:-2,crop=1920:1080:x='min(n*$((6 + 3 * i))\,iw-1920)':y='(ih-1080)/3',setsar=1${PANNED_NOISE:+,noise=alls=$PANNED_NOISE:allf=t+u}" \
      -frames:v "$frames" -c:v libx264 -preset veryfast -crf 16 -g 25 -pix_fmt yuv420p "$folder/$prefix$letter.mp4"
    i=$((i + 1))
  done
}
