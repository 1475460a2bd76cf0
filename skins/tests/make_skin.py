#!/usr/bin/env python3
"""Skin fixtures made on the host: one skin as a folder and as zip archives
written by Python's zipfile (deflated and stored entries, UTF-8 names), with
PNG images (RGBA and RGB), a 24-bit BMP, an entry that is not an image and an
empty one, and a 150-image archive of about 1 MB for the benchmark."""
import os
import random
import struct
import sys
import zipfile
import zlib


def png(width, height, pixels, alpha=True):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a)) if alpha else bytes((r, g, b))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def bmp24(width, height, pixels):
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b, _ in row:
            line += bytes((b, g, r))
        body += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(body), 0, 0, 54) + info + bytes(body)


def panel():
    # A 30 x 30 nine-grid with edges of 10: each cell its own colour, the
    # centre translucent, so every cell shows where it lands.
    colours = [(200, 0, 0), (0, 200, 0), (0, 0, 200), (200, 200, 0), (40, 80, 120), (0, 200, 200),
               (200, 0, 200), (100, 100, 100), (250, 150, 50)]
    rows = []
    for y in range(30):
        row = []
        for x in range(30):
            cell = (y // 10) * 3 + x // 10
            r, g, b = colours[cell]
            a = 128 if cell == 4 else 255
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def gradient(width, height, seed):
    rnd = random.Random(seed)
    return [[(rnd.randrange(256), (x * 7) & 255, (y * 5) & 255, 255) for x in range(width)] for y in range(height)]


FILES = {
    "panel.png": png(30, 30, panel()),
    "Panel.png": png(30, 30, [[(9, 9, 9, 255)] * 30] * 30),
    "strip.bmp": bmp24(16, 8, gradient(16, 8, 3)),
    "rgb.png": png(12, 6, gradient(12, 6, 4), alpha=False),
    "images/Glyph \u00fc\u00e9.png": png(8, 8, gradient(8, 8, 5)),
    "notimage.png": b"this is not a picture\n",
    "empty.png": b"",
}
STORED = {"strip.bmp", "empty.png"}


def main(out):
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(out, "skinfolder")
    for name, data in FILES.items():
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    with zipfile.ZipFile(os.path.join(out, "skin.zip"), "w") as z:
        for name, data in FILES.items():
            method = zipfile.ZIP_STORED if name in STORED else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(name), data, compress_type=method)
    # The benchmark's archive: 150 images, about 1 MB; and the same with a
    # description of 300 entries naming every image.
    images = {"img%03d.png" % i: png(64, 40, gradient(64, 40, 100 + i)) for i in range(150)}
    with zipfile.ZipFile(os.path.join(out, "bench.zip"), "w") as z:
        for name, data in images.items():
            z.writestr(name, data, compress_type=zipfile.ZIP_STORED)
    with zipfile.ZipFile(os.path.join(out, "bench-described.zip"), "w") as z:
        for name, data in images.items():
            z.writestr(name, data, compress_type=zipfile.ZIP_STORED)
        z.writestr("Skyns.xml", bench_description(sorted(images)), compress_type=zipfile.ZIP_DEFLATED)


def bench_description(images):
    """300 SKYN entries: an image entry per image and a colour entry beside it."""
    colours = ["System.Color.%s" % n for n in ("Window", "ButtonFace", "ButtonShadow", "Highlight", "Menu")]
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<Skyns version="1.0">', "<SKYN-COLOR-LIST>"]
    for i in range(20):
        lines.append('  <SKYN-COLOR name="Bench.%d"><BLEND>0.5</BLEND><COLOR1>#%06X</COLOR1><COLOR2>%d, %d, %d</COLOR2>'
                     "</SKYN-COLOR>" % (i, i * 0x010203, i, 2 * i, 3 * i))
    lines += ["</SKYN-COLOR-LIST>", "<SKYN-LIST>"]
    for i, name in enumerate(images):
        lines.append('  <SKYN type="Image" name="Bench.Image.%d"><FILENAME>%s</FILENAME>'
                     "<SUB-RECT>0, 0, 32, 20</SUB-RECT></SKYN>" % (i, name))
        lines.append('  <SKYN type="Color" name="%s"><COLOREX><COLOR1>Bench.%d</COLOR1><COLOR2>COLOR_WINDOW, 0.5'
                     "</COLOR2><BLEND>0.25</BLEND></COLOREX></SKYN>" % (colours[i % len(colours)], i % 20))
    lines += ["</SKYN-LIST>", "</Skyns>", ""]
    return "\n".join(lines).encode("utf-8")


if __name__ == "__main__":
    main(sys.argv[1])
