#!/usr/bin/env bash
# Has ffmpeg decode the DV files our encoder and audio writer made and checks
# them: every frame decodes, picture PSNR against the source is at most 1 dB
# below ffmpeg's own encoder's, the MMX sets equal the portable set, and the
# audio reads back sample-exact.
set -uo pipefail
dir=$1
cd "$dir"
fail=0
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }

# psnr FILE SIZE RATE SOURCE RANGE -> average PSNR over all frames, or "none"
psnr() {
  local vf="format=bgra"
  [ "$5" = full ] && vf="scale=in_range=full:out_range=full,format=bgra"
  ff -loglevel error -i "$1" -vf "$vf" -f rawvideo -pix_fmt bgra dec.bgra || { echo none; return; }
  ff -nostats -f rawvideo -pix_fmt bgra -s "$2" -r "$3" -i dec.bgra -f rawvideo -pix_fmt bgra -s "$2" -r "$3" -i "$4" \
    -lavfi "[0][1]psnr" -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

check_system() {
  local sys=$1 size=$2 rate=$3 count=$4
  local peer; peer=$(psnr peer$sys.dv "$size" "$rate" src$sys.bgra limited)
  local ref=""
  for set in portable mmx xmmx sse2 portable24; do
    local f=ours${sys}_$set.dv
    local n; n=$(frames "$f")
    local p; p=$(psnr "$f" "$size" "$rate" src$sys.bgra full)
    echo "$sys $set: frames $n/$count, PSNR $p dB (ffmpeg's own encoder: $peer dB)"
    if [ "$n" != "$count" ] || [ "$p" = none ] || [ -z "$p" ]; then echo "FAIL: $f does not decode fully"; fail=1; continue; fi
    if ! awk -v a="$p" -v b="$peer" 'BEGIN { exit !(a >= b - 1.0) }'; then echo "FAIL: $f PSNR more than 1 dB below"; fail=1; fi
    [ "$set" = portable ] && ref=$p
    if [ "$set" = sse2 ] && ! awk -v a="$p" -v b="$ref" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.1) }'; then
      echo "FAIL: SSE2 PSNR differs from the portable set's by more than 0.1 dB"; fail=1
    fi
  done
  for set in mmx xmmx portable24; do
    cmp -s ours${sys}_portable.dv ours${sys}_$set.dv || { echo "FAIL: $set frames differ from the portable set's"; fail=1; }
  done
}
check_system 525 720x480 30000/1001 30
check_system 625 720x576 25 25

check_audio() {
  local f=$1 expected=$2 rate=$3
  if ! ff -loglevel error -i "$f" -map 0:a:0 -f s16le -acodec pcm_s16le -ar "$rate" -ac 2 got.s16; then
    echo "FAIL: ffmpeg cannot read the audio of $f"; fail=1; return
  fi
  local want; want=$(stat -c %s "$expected")
  local have; have=$(stat -c %s got.s16)
  echo "$f: ffmpeg read $have bytes of audio, expected $want"
  if [ "$have" != "$want" ] || ! cmp -s got.s16 "$expected"; then echo "FAIL: $f audio is not sample-exact"; fail=1; fi
}
check_audio ours525_a48.dv exp525_a48.s16 48000
# 12-bit audio: ffmpeg expands negative 12-bit codes to other points of the same
# step than our extractor does, so the check is on the codes: every sample ffmpeg
# reads must compress to the code we wrote.
check_audio12() {
  local f=$1 codes=$2 rate=$3
  if ! ff -loglevel error -i "$f" -map 0:a:0 -f s16le -acodec pcm_s16le -ar "$rate" -ac 2 got.s16; then
    echo "FAIL: ffmpeg cannot read the audio of $f"; fail=1; return
  fi
  python3 - got.s16 "$codes" <<'PY' || fail=1
import struct, sys
got = open(sys.argv[1], 'rb').read(); want = open(sys.argv[2], 'rb').read()
def compress(x):
    m = x if x >= 0 else ~x
    n = 0
    while m & 0x7E00:
        m >>= 1; n += 1
    c = 256 * n + m
    if x < 0: c = ~c & 0xFFF
    return 0x801 if c == 0x800 else c
g = struct.unpack('<%dh' % (len(got) // 2), got); w = struct.unpack('<%dH' % (len(want) // 2), want)
bad = sum(1 for a, b in zip(g, w) if compress(a) != b)
exact = sum(1 for a, b in zip(g, w) if a >= 0 and compress(a) == b)
print("%s: ffmpeg read %d samples, expected %d; %d codes differ" % (sys.argv[1], len(g), len(w), bad))
sys.exit(0 if len(g) == len(w) and bad == 0 else 1)
PY
}
check_audio12 ours625_a32.dv exp625_a32.s16.codes 32000

if [ $fail -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
