#!/usr/bin/env python3
"""Draws CEA-608 caption lines with libzvbi's raw VBI image simulation
(vbi_raw_video_image) as 720-pixel UYVY lines whose clock run-in first rises
above mid level at pixels 12 to 34, with seeded random pairs. Writes <folder>/zvbi_lines.uyvy
(1440 bytes a line) and <folder>/zvbi_lines.txt ("start pair" a line).
Usage: zvbi_lines.py <folder>"""
import ctypes
import random
import sys

SAMPLING_RATE = 13500000
PIXELS = 720
UYVY = 4                      # VBI_PIXFMT_UYVY
CAPTION_525_F1 = 0x00000020   # VBI_SLICED_CAPTION_525_F1
RUN_IN_FROM_0H = 10.5e-6      # the run-in's first rise after the line's 0H
PAIRS_PER_START = 20


class SamplingPar(ctypes.Structure):
    # The public head of vbi_sampling_par (vbi_raw_decoder); the private
    # tail is room the library may look past.
    _fields_ = [("scanning", ctypes.c_int), ("sampling_format", ctypes.c_int),
                ("sampling_rate", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("offset", ctypes.c_int), ("start", ctypes.c_int * 2), ("count", ctypes.c_int * 2),
                ("interlaced", ctypes.c_int), ("synchronous", ctypes.c_int),
                ("private", ctypes.c_ubyte * 4096)]


class Sliced(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("line", ctypes.c_uint32), ("data", ctypes.c_uint8 * 56)]


def main():
    folder = sys.argv[1]
    zvbi = ctypes.CDLL("libzvbi.so.0")
    zvbi.vbi_raw_video_image.restype = ctypes.c_int
    zvbi.vbi_raw_video_image.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(SamplingPar),
                                         ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                                         ctypes.POINTER(Sliced), ctypes.c_uint]
    rng = random.Random(21)
    lines = bytearray()
    listing = []
    for start in range(12, 35):
        for _ in range(PAIRS_PER_START):
            first, second = rng.randrange(256), rng.randrange(256)
            sp = SamplingPar()
            sp.scanning = 525
            sp.sampling_format = UYVY
            sp.sampling_rate = SAMPLING_RATE
            sp.bytes_per_line = PIXELS * 2
            sp.offset = round(RUN_IN_FROM_0H * SAMPLING_RATE) - start
            sp.start[0], sp.start[1] = 21, 284
            sp.count[0], sp.count[1] = 1, 0
            sp.interlaced = 0
            sp.synchronous = 1
            sliced = Sliced()
            sliced.id = CAPTION_525_F1
            sliced.line = 21
            sliced.data[0], sliced.data[1] = first, second
            raw = (ctypes.c_uint8 * (PIXELS * 2))(*([0x80, 16] * PIXELS))
            ok = zvbi.vbi_raw_video_image(raw, len(raw), ctypes.byref(sp), 16, 16, 235, 0xFF, 0,
                                          ctypes.byref(sliced), 1)
            if not ok:
                sys.exit("vbi_raw_video_image failed")
            lines += bytes(raw)
            listing.append("%d 0x%02x%02x" % (start, first, second))
    with open(folder + "/zvbi_lines.uyvy", "wb") as f:
        f.write(lines)
    with open(folder + "/zvbi_lines.txt", "w", newline="\n") as f:
        f.write("\n".join(listing) + "\n")


if __name__ == "__main__":
    main()
