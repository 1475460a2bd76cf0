#!/usr/bin/env bash
# Pictures of the Make Movie wizard's pages and the command properties
# dialog under Xvfb with Wine's X11 driver, as PNG files in OUTDIR.
# Usage: render/makemovie/tests/shots.sh OUTDIR [build]
set -euo pipefail
out=$(realpath -m "${1:?output folder}")
build=$(realpath "${2:-$(dirname "$0")/../../../build}")
mkdir -p "$out"
for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1024x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display WINEPREFIX="$build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
sleep 1
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
win_out="Z:${out//\//\\}"
TAVRO_MAKEMOVIE_SHOTS="$win_out" /usr/lib/wine/wine64 explorer /desktop=Shots,1024x800 \
  "$build/render/makemovie/tests/makemovie_tests.exe" --gtest_filter='*ForTheShots*' >/dev/null 2>&1 || true
TAVRO_CMDTEMPLATE_SHOTS="$win_out" /usr/lib/wine/wine64 explorer /desktop=Shots,1024x800 \
  "$build/render/cmdtemplates/tests/cmdtemplates_tests.exe" --gtest_filter='*ForTheShots*' >/dev/null 2>&1 || true
# The bitmaps as PNG files.
python3 - "$out" <<'PY'
import glob, os, struct, sys, zlib
for bmp in glob.glob(os.path.join(sys.argv[1], "*.bmp")):
    data = open(bmp, "rb").read()
    offset, width, height, bits = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<iiHH", data, 18)[:2], struct.unpack_from("<H", data, 28)[0]
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        line = data[offset + (abs(height) - 1 - y) * stride: offset + (abs(height) - 1 - y) * stride + width * 3]
        rows.append(b"\0" + bytes(b for i in range(0, len(line), 3) for b in (line[i + 2], line[i + 1], line[i])))
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)) + \
          chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(bmp[:-4] + ".png", "wb").write(png)
    os.remove(bmp)
    print("saved", bmp[:-4] + ".png")
PY
