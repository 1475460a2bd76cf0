#!/usr/bin/env bash
# Checks the files the render tests left in the folder with ffprobe and
# ffmpeg. Each NAME.expect holds the file's name and what it must hold:
# container, video codec, size, frame rate, sample aspect, field order,
# frame count, audio codec, sample rate, channels, sample frames, and the
# video check (exact or a PSNR bound). NAME.audio.raw is the mixdown in the
# file's sample format, NAME.video.bgr the engine's frames as bgr24 rows.
# A file of another rate than the project's (resampled=RATE) holds instead
# NAME.mix.raw, the mixdown as 32-bit float at the project's RATE: sox
# resamples it, both are low-passed at 18 kHz (below either resampler's
# transition band) and the difference must stay snr dB under the signal.
set -u
dir="$1"
failed=0
checked=0
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
for expect in "$dir"/*.expect; do
  [ -e "$expect" ] || { echo "no renders in $dir"; exit 1; }
  checked=$((checked + 1))
  name="${expect%.expect}"
  declare -A e=()
  while IFS='=' read -r key value; do e[$key]="${value%$'\r'}"; done < "$expect"
  file="$dir/${e[file]}"
  if [ -n "${e[pattern]:-}" ]; then
    probe_args=(-f image2 -framerate "${e[rate]}" "$dir/${e[pattern]}")
    input_args=(-f image2 -framerate "${e[rate]}" -i "$dir/${e[pattern]}")
  else
    probe_args=("$file")
    input_args=(-i "$file")
  fi
  fmt=$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "${probe_args[@]}" 2>/dev/null || true)
  [ -n "${e[format]:-}" ] && [[ "$fmt" != *"${e[format]}"* ]] && fail "${e[file]}" "format $fmt, expected ${e[format]}"
  if [ -n "${e[vcodec]:-}" ]; then
    v=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries \
      stream=codec_name,width,height,r_frame_rate,sample_aspect_ratio,field_order,nb_read_frames \
      -of default=nw=1 "${probe_args[@]}")
    for want in "codec_name=${e[vcodec]}" "width=${e[width]}" "height=${e[height]}" "r_frame_rate=${e[rate]}" \
                "nb_read_frames=${e[frames]}"; do
      grep -qx "$want" <<< "$v" || fail "${e[file]}" "video lacks $want: $(tr '\n' ' ' <<< "$v")"
    done
    [ -n "${e[sar]:-}" ] && { grep -qx "sample_aspect_ratio=${e[sar]}" <<< "$v" || fail "${e[file]}" "sample aspect is not ${e[sar]}: $(grep aspect <<< "$v")"; }
    if [ -n "${e[field]:-}" ]; then  # every frame interlaced, the bottom (lower) or top (upper) field first
      f=$(ffprobe -v error -select_streams v:0 -show_entries frame=interlaced_frame,top_field_first -of csv=p=0 \
        "${probe_args[@]}" | sort -u | tr '\n' ' ')
      want="1,0 "
      [ "${e[field]}" = upper ] && want="1,1 "
      [ "$f" = "$want" ] || fail "${e[file]}" "frames are not all ${e[field]} field first: $f"
    fi
    decode="format=bgr24"
    [ "${e[range]:-}" = full ] && decode="scale=in_range=full:out_range=full:flags=accurate_rnd+full_chroma_int,format=bgr24"
    ref="$name.video.bgr"
    if [ "${e[vcheck]}" = exact ]; then
      ffmpeg -v error "${input_args[@]}" -map 0:v:0 -f rawvideo -pix_fmt bgr24 - | cmp -s - "$ref" \
        || fail "${e[file]}" "frames differ from the engine's"
    else
      psnr=$(ffmpeg -hide_banner -nostdin -f rawvideo -pix_fmt bgr24 -s "${e[width]}x${e[height]}" -r "${e[rate]}" -i "$ref" \
        "${input_args[@]}" -lavfi "[1:v:0]$decode[b];[0:v][b]psnr=stats_file=$name.psnr" -f null - 2>&1 \
        | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p')
      worst=$(awk '{for(i=1;i<=NF;i++) if($i ~ /^psnr_avg:/){split($i,a,":"); v=a[2]; if(v=="inf") v=99; if(min==""||v<min) min=v}} END{print min}' "$name.psnr")
      echo "${e[file]}: PSNR average $psnr dB, worst frame $worst dB"
      bound="${e[vcheck]}"
      if [ -n "${e[peer]:-}" ]; then
        # ffmpeg's own encoder on the same frames: the bound is the lower of
        # the template's and 1 dB under what that encoder reaches.
        ffmpeg -v error -f rawvideo -pix_fmt bgr24 -s "${e[width]}x${e[height]}" -r "${e[rate]}" -i "$ref" \
          -vf "${e[peerfilter]:-null}" -c:v "${e[peer]}" -y "$name.peer.avi"
        ffmpeg -hide_banner -nostdin -f rawvideo -pix_fmt bgr24 -s "${e[width]}x${e[height]}" -r "${e[rate]}" -i "$ref" \
          -i "$name.peer.avi" -lavfi "[1:v:0]format=bgr24[b];[0:v][b]psnr=stats_file=$name.peer.psnr" -f null - >/dev/null 2>&1
        peer=$(awk '{for(i=1;i<=NF;i++) if($i ~ /^psnr_avg:/){split($i,a,":"); v=a[2]; if(v=="inf") v=99; s+=v; n++; if(min==""||v<min) min=v}} END{printf "%.2f %.2f", s/n, min}' "$name.peer.psnr")
        echo "${e[file]}: ffmpeg's ${e[peer]} on the same frames: PSNR average ${peer% *} dB, worst frame ${peer#* } dB"
        bound=$(awk -v b="$bound" -v p="${peer#* }" 'BEGIN{q=p-1; print (q<b)?q:b}')
      fi
      awk -v w="$worst" -v b="$bound" 'BEGIN{exit !(w >= b)}' || fail "${e[file]}" "worst frame PSNR $worst dB below $bound"
    fi
  fi
  # More streams of the kind than the first: their count, and each one's
  # pictures (NAME.videoK.bgr, exact) or samples (NAME.audioK.raw).
  if [ -n "${e[vstreams]:-}" ]; then
    n=$(ffprobe -v error -select_streams v -show_entries stream=index -of csv=p=0 "$file" | wc -l)
    [ "$n" -eq "${e[vstreams]}" ] || fail "${e[file]}" "$n video streams, expected ${e[vstreams]}"
    for ((k = 1; k < ${e[vstreams]}; ++k)); do
      ffmpeg -v error -i "$file" -map 0:v:$k -f rawvideo -pix_fmt bgr24 - | cmp -s - "$name.video$k.bgr" \
        || fail "${e[file]}" "video stream $k differs from the engine's frames"
    done
  fi
  if [ -n "${e[astreams]:-}" ]; then
    n=$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$file" | wc -l)
    [ "$n" -eq "${e[astreams]}" ] || fail "${e[file]}" "$n audio streams, expected ${e[astreams]}"
    for ((k = 1; k < ${e[astreams]}; ++k)); do
      ffmpeg -v error -i "$file" -map 0:a:$k -f s16le -c:a pcm_s16le - | cmp -s - "$name.audio$k.raw" \
        || fail "${e[file]}" "audio stream $k differs from its bus's mix"
    done
  fi
  # Captions: the SCC side file read by ffmpeg holds the text; line 21 of the
  # frames carries caption data that ffmpeg's line-21 reader finds.
  if [ -n "${e[scc]:-}" ]; then
    text=$(ffmpeg -v error -f scc -i "$dir/${e[scc]}" -f srt - 2>/dev/null | tr -d '\r')
    grep -q "${e[caption]}" <<< "$text" || fail "${e[scc]}" "ffmpeg reads no ${e[caption]} from it: $text"
  fi
  if [ "${e[line21]:-}" = yes ]; then
    cc=$(ffmpeg -v error -i "$file" -vf "readeia608,metadata=mode=print:file=-" -f null - 2>/dev/null \
      | sed -n 's/.*readeia608\.[0-9]*\.cc=\(0x[0-9a-fA-F]*\).*/\1/p' | grep -v -i '^0x8080$' | head -1)
    [ -n "$cc" ] || fail "${e[file]}" "ffmpeg finds no caption data in line 21"
  fi
  if [ -n "${e[acodec]:-}" ]; then
    a=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,duration_ts \
      -of default=nw=1 "$file")
    for want in "codec_name=${e[acodec]}" "sample_rate=${e[srate]}" "channels=${e[channels]}"; do
      grep -qx "$want" <<< "$a" || fail "${e[file]}" "audio lacks $want: $(tr '\n' ' ' <<< "$a")"
    done
    raw="${e[acodec]#pcm_}"
    raw="${raw/be/le}"  # the mixdown is little-endian
    if [ -n "${e[resampled]:-}" ]; then
      sox -t raw -r "${e[resampled]}" -e floating-point -b 32 -c 2 "$name.mix.raw" -r "${e[srate]}" -b 32 \
        "$name.sox.wav" rate -v
      ffmpeg -v error -y -i "$file" -map 0:a:0 -c:a pcm_f32le "$name.ours.wav"
      sox "$name.sox.wav" "$name.sox.lp.wav" sinc -18000
      sox "$name.ours.wav" "$name.ours.lp.wav" sinc -18000
      n=$(soxi -s "$name.ours.wav")
      [ "$n" -eq "$(soxi -s "$name.sox.wav")" ] || fail "${e[file]}" "$n sample frames, sox makes $(soxi -s "$name.sox.wav")"
      sig=$(sox "$name.sox.lp.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
      err=$(sox -m "$name.sox.lp.wav" -v -1 "$name.ours.lp.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
      snr=$(awk -v s="$sig" -v e="$err" 'BEGIN{printf "%.1f", (e > 0) ? 20 * log(s / e) / log(10) : 999}')
      echo "${e[file]}: resampled from ${e[resampled]} Hz, $snr dB against sox below 18 kHz"
      awk -v v="$snr" -v b="${e[snr]}" 'BEGIN{exit !(v >= b)}' || fail "${e[file]}" "$snr dB against sox, below ${e[snr]}"
    else
      ffmpeg -v error -i "$file" -map 0:a:0 -f "$raw" -c:a "pcm_$raw" - | cmp -s - "$name.audio.raw" \
        || fail "${e[file]}" "decoded samples differ from the mixdown"
      got=$(ffmpeg -v error -i "$file" -map 0:a:0 -f "$raw" -c:a "pcm_$raw" - | wc -c)
      want=$(stat -c %s "$name.audio.raw")
      [ "$got" -eq "$want" ] || fail "${e[file]}" "audio is $got bytes, the mixdown $want"
    fi
  fi
  unset e
  echo "checked ${expect##*/}"
done
echo "$checked files checked, $failed failures"
[ "$failed" -eq 0 ] && [ "$checked" -gt 0 ]
