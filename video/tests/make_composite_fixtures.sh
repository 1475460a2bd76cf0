#!/usr/bin/env bash
# Makes the media of the composite tests from real photographs (the
# wallpaper packages scripts/test installs), panned so that every frame
# differs: two DV AVIs (625/50) coded upper field first and the same two
# lower field first, four H.264 MP4s at 1920x1080 (and one at 480x270) and
# a PNG still; then, for each case of the table below, the same composition built
# by ffmpeg's filter graph (overlay, blend, xfade, scale) at a seeded set of
# frames: CASE.frames (the frame numbers, one a line) and CASE.bgra (those
# frames as raw BGRA rows, top first).
# Usage: make_composite_fixtures.sh OUT
set -euo pipefail
out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
bg=/usr/share/backgrounds
for f in Kleiber_by_Lukas_Baubkus.jpg Picture_1A_by_freespace.jpg Wine_by_Jakkub_Mede.jpg \
         aitzgorri_by_Aitzol_Berasategi.jpg Picture_0B_by_freespace.jpg; do
  [ -f "$bg/$f" ] || { echo "missing $bg/$f (lomiri-wallpapers-16.04 and -20.04)" >&2; exit 1; }
done
frames=50

# A photograph panned across a frame of WxH at D pixels a frame: the photograph
# decoded and scaled to twice the width once (straight to the coders' 4:2:0, as
# the scaler would in one graph), then each frame cropped from it.
panned() {  # photo W H D coder-args...
  local photo=$1 w=$2 h=$3 d=$4
  shift 4
  local wide="wide_${photo%%.*}_$w.nut"
  [ -f "$wide" ] || ff -i "$bg/$photo" -vf "scale=$(( w * 2 )):-2" -pix_fmt yuv420p -c:v rawvideo -f nut "$wide"
  ff -i "$wide" -vf "loop=loop=$(( frames - 1 )):size=1,crop=$w:$h:x='min(n*$d\,iw-$w)':y='(ih-$h)/3',setsar=1" \
     -r 25 -frames:v $frames "$@"
}
panned Kleiber_by_Lukas_Baubkus.jpg 720 576 7 -c:v dvvideo -pix_fmt yuv420p -top 1 -f avi dvA.avi
panned Picture_1A_by_freespace.jpg 720 576 5 -c:v dvvideo -pix_fmt yuv420p -top 1 -f avi dvB.avi
# The same two coded lower field first, as DV cameras code it.
panned Kleiber_by_Lukas_Baubkus.jpg 720 576 7 -c:v dvvideo -pix_fmt yuv420p -top 0 -f avi dvA_lower.avi
panned Picture_1A_by_freespace.jpg 720 576 5 -c:v dvvideo -pix_fmt yuv420p -top 0 -f avi dvB_lower.avi
i=0
for f in Wine_by_Jakkub_Mede.jpg aitzgorri_by_Aitzol_Berasategi.jpg Kleiber_by_Lukas_Baubkus.jpg \
         Picture_1A_by_freespace.jpg; do
  n=$(printf "\\x$(printf %x $((65 + i)))")
  panned "$f" 1920 1080 $((6 + 3 * i)) -c:v libx264 -preset veryfast -crf 16 -g 25 -pix_fmt yuv420p "h$n.mp4"
  i=$((i + 1))
done
# The first of them at a quarter of the width and height, for the tests of
# which frames a decoder decodes, where the picture's size plays no part.
panned Wine_by_Jakkub_Mede.jpg 480 270 2 -c:v libx264 -preset veryfast -crf 16 -g 25 -pix_fmt yuv420p hA_small.mp4
rm -f wide_*.nut
ff -i "$bg/Picture_0B_by_freespace.jpg" -vf "scale=720:576,setsar=1" -frames:v 1 still.png

# How ffmpeg decodes each kind as our readers do (chroma placement, its cubic
# interpolation and the matrix).
S="scale=in_range=full:out_range=full:flags=bicubic+full_chroma_int+accurate_rnd+bitexact"
# 625/50 DV carries its chroma per field: each field (one half of the deinterleaved
# picture) converted on its own, its edges repeated, then the fields woven back.
# The labels inside take a prefix, so that one graph may read two DV inputs.
dv() {
  echo "il=l=d:c=d,split[$1t][$1b];[$1t]crop=iw:ih/2:0:0,$S[$1tt];[$1b]crop=iw:ih/2:0:ih/2,$S[$1bb];[$1tt][$1bb]vstack,format=bgra,il=l=i:c=i:a=i"
}
# H.264 without colour tags is BT.601, its chroma interpolated by ffmpeg's
# scaler's cubic; every kind lands in the engine's studio RGB (YCbCr at unit
# gain, computer RGB through studio-range YCbCr).
HD="scale=in_color_matrix=bt601:in_range=full:out_range=full:flags=bicubic+full_chroma_int+accurate_rnd+bitexact,format=bgra"
PNG="scale=out_color_matrix=bt601:out_range=tv:flags=full_chroma_int+accurate_rnd+bitexact,format=yuv444p"
PNG="$PNG,scale=in_color_matrix=bt601:in_range=full:out_range=full:flags=full_chroma_int+accurate_rnd+bitexact,format=bgra"

# Frame numbers of a case: `count` distinct frames below $frames from the seed.
pick() {  # seed count
  awk -v seed="$1" -v n="$2" -v max="$frames" 'BEGIN { srand(seed); c = 0;
    while (c < n) { f = int(rand() * max); if (!(f in seen)) { seen[f] = 1; out[c++] = f } }
    for (i = 0; i < n; ++i) print out[i] }' | sort -n
}

# One case: name seed graph inputs... The graph reads [0:v], [1:v], ... and ends in [out].
run_case() {
  local name=$1 seed=$2 graph=$3
  shift 3
  pick "$seed" 6 > "$name.frames"
  local sel
  sel=$(awk '{ printf "%seq(n\\,%d)", (NR > 1 ? "+" : ""), $1 }' "$name.frames")
  local args=()
  for m in "$@"; do args+=(-i "$m"); done
  ff "${args[@]}" -filter_complex "$graph;[out]select='$sel',format=bgra[sel]" -map "[sel]" -fps_mode passthrough \
     -f rawvideo -pix_fmt bgra "$name.bgra"
}

# The same for a graph whose every frame depends on the inputs' frames of the
# same time alone (no trims, fades in time or frame counts): the case's frames
# are picked from each moving input before the graph, which then converts and
# composites those frames alone. A still (.png) goes in whole; a still or a
# colour source goes on past the picked frames, so the output stops at them.
run_frame_case() {
  local name=$1 seed=$2 graph=$3 count=6
  shift 3
  pick "$seed" $count > "$name.frames"
  local sel
  sel=$(awk '{ printf "%seq(n\\,%d)", (NR > 1 ? "+" : ""), $1 }' "$name.frames")
  local args=() picked="" i=0
  for m in "$@"; do
    args+=(-i "$m")
    if [[ $m != *.png ]]; then
      picked+="[$i:v]select='$sel'[picked$i];"
      graph=${graph//"[$i:v]"/"[picked$i]"}
    fi
    i=$((i + 1))
  done
  ff "${args[@]}" -filter_complex "$picked$graph;[out]format=bgra[sel]" -map "[sel]" -frames:v $count -fps_mode passthrough \
     -f rawvideo -pix_fmt bgra "$name.bgra"
}

half="format=bgra,colorchannelmixer=aa=0.5"
quarter="format=bgra,colorchannelmixer=aa=0.25"
# The fade colours as the user chose them (computer RGB), made studio RGB.
red="color=c=red:s=720x576:r=25:d=2,format=bgra,$PNG"
blue="color=c=blue:s=720x576:r=25:d=2,format=bgra,$PNG"

# Two DV tracks, the front one at opacity 0.5, 0 and 1; progressive and interlaced output.
for c in "dv2_half 11 0.5" "dv2_none 12 0" "dv2_full 13 1"; do
  set -- $c
  run_frame_case "$1" "$2" "[0:v]$(dv a)[a];[1:v]$(dv b),format=bgra,colorchannelmixer=aa=$3[b];[a][b]overlay=format=auto[out]" \
    dvA.avi dvB.avi
done
cp dv2_half.frames dv2_half_int.frames; cp dv2_half.bgra dv2_half_int.bgra
# A cross-fade on one track: dvA from 0 to 1.2 s, dvB from 0.8 s.
run_case dv_xfade 21 "[0:v]$(dv a),trim=end_frame=30,setpts=PTS-STARTPTS[a];[1:v]$(dv b),trim=end_frame=30,setpts=PTS-STARTPTS[b];[a][b]xfade=transition=fade:duration=0.4:offset=0.8[out]" \
  dvA.avi dvB.avi
# The lower-field-first pair in a lower-field-first output: half opacity and the cross-fade.
run_frame_case dv2_half_lower 16 "[0:v]$(dv a)[a];[1:v]$(dv b),format=bgra,colorchannelmixer=aa=0.5[b];[a][b]overlay=format=auto[out]" \
  dvA_lower.avi dvB_lower.avi
run_case dv_xfade_lower 24 "[0:v]$(dv a),trim=end_frame=30,setpts=PTS-STARTPTS[a];[1:v]$(dv b),trim=end_frame=30,setpts=PTS-STARTPTS[b];[a][b]xfade=transition=fade:duration=0.4:offset=0.8[out]" \
  dvA_lower.avi dvB_lower.avi
# The track faded 0.4 to red, and the output faded 0.25 to blue.
run_frame_case dv_fade_track 31 "[0:v]$(dv a)[a];$red[r];[a][r]blend=all_expr='A*0.6+B*0.4'[out]" dvA.avi
run_frame_case dv_fade_output 32 "[0:v]$(dv a)[a];$blue[r];[a][r]blend=all_expr='A*0.75+B*0.25'[out]" dvA.avi
# A still at opacity 0.5 over DV.
run_frame_case still_dv 41 "[0:v]$(dv a)[a];[1:v]loop=loop=-1:size=1,$PNG,trim=end_frame=$frames,$half[b];[a][b]overlay=format=auto[out]" \
  dvA.avi still.png
# Four H.264 tracks at 1920x1080, opacities 1, 0.5, 0.5, 0.25 back to front; and two of them interlaced.
run_frame_case hd4 51 "[0:v]$HD[a];[1:v]$HD,$half[b];[2:v]$HD,$half[c];[3:v]$HD,$quarter[d];[a][b]overlay=format=auto[ab];[ab][c]overlay=format=auto[abc];[abc][d]overlay=format=auto[out]" \
  hA.mp4 hB.mp4 hC.mp4 hD.mp4
run_frame_case hd2_int 52 "[0:v]$HD[a];[1:v]$HD,$half[b];[a][b]overlay=format=auto[out]" hA.mp4 hB.mp4

# The preview at a fraction of the output's size (playback at half and quarter
# size): the same compositions scaled down by ffmpeg's area average.
small() {  # W H: the full picture [out0] scaled to WxH as [out]
  echo "[out0]scale=$1:$2:flags=area+accurate_rnd+bitexact[out]"
}
run_frame_case dv2_half_p2 14 "[0:v]$(dv a)[a];[1:v]$(dv b),format=bgra,colorchannelmixer=aa=0.5[b];[a][b]overlay=format=auto[out0];$(small 360 288)" \
  dvA.avi dvB.avi
run_case dv_xfade_p4 22 "[0:v]$(dv a),trim=end_frame=30,setpts=PTS-STARTPTS[a];[1:v]$(dv b),trim=end_frame=30,setpts=PTS-STARTPTS[b];[a][b]xfade=transition=fade:duration=0.4:offset=0.8[out0];$(small 180 144)" \
  dvA.avi dvB.avi
run_frame_case hd4_p4 53 "[0:v]$HD[a];[1:v]$HD,$half[b];[2:v]$HD,$half[c];[3:v]$HD,$quarter[d];[a][b]overlay=format=auto[ab];[ab][c]overlay=format=auto[abc];[abc][d]overlay=format=auto[out0];$(small 480 270)" \
  hA.mp4 hB.mp4 hC.mp4 hD.mp4
run_frame_case hd2_p2 54 "[0:v]$HD[a];[1:v]$HD,$half[b];[a][b]overlay=format=auto[out0];$(small 960 540)" hA.mp4 hB.mp4
run_case dv_xfade_p2 23 "[0:v]$(dv a),trim=end_frame=30,setpts=PTS-STARTPTS[a];[1:v]$(dv b),trim=end_frame=30,setpts=PTS-STARTPTS[b];[a][b]xfade=transition=fade:duration=0.4:offset=0.8[out0];$(small 360 288)" \
  dvA.avi dvB.avi
run_frame_case dv2_half_p4 15 "[0:v]$(dv a)[a];[1:v]$(dv b),format=bgra,colorchannelmixer=aa=0.5[b];[a][b]overlay=format=auto[out0];$(small 180 144)" \
  dvA.avi dvB.avi
