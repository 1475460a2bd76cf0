#!/usr/bin/env python3
# Turns the 24-bit bitmaps that the tests' window pictures save in a folder
# into PNG files (the bitmaps are removed). Usage: bmp-to-png.py FOLDER
import glob, os, struct, sys, zlib

for bmp in glob.glob(os.path.join(sys.argv[1], "*.bmp")):
    data = open(bmp, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + (abs(height) - 1 - y) * stride
        line = data[start:start + width * 3]
        rows.append(b"\0" + bytes(b for i in range(0, len(line), 3) for b in (line[i + 2], line[i + 1], line[i])))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(bmp[:-4] + ".png", "wb").write(png)
    os.remove(bmp)
    print("saved", bmp[:-4] + ".png")
