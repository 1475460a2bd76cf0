#!/usr/bin/env python3
"""Wraps a raw DV file into a type-1 AVI: one 'iavs' stream of interleaved DV frames."""
import struct
import sys


def chunk(fourcc, data):
    pad = b"\0" if len(data) & 1 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def lst(kind, body):
    return chunk(b"LIST", kind + body)


def main(src, dst):
    data = open(src, "rb").read()
    is625 = data[3] & 0x80
    size = 144000 if is625 else 120000
    frames = [data[i:i + size] for i in range(0, len(data) - size + 1, size)]
    scale, rate = (1, 25) if is625 else (1001, 30000)
    width, height = 720, 576 if is625 else 480
    avih = struct.pack("<IIIIIIIIII16x", int(1e6 * scale / rate), size * rate // scale, 0, 0x10, len(frames), 0, 1,
                       size, width, height)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"iavs", b"dvsd", 0, 0, 0, 0, scale, rate, 0, len(frames), size,
                       0xFFFFFFFF, 0, 0, 0, width, height)
    dvinfo = struct.pack("<8I", 0, 0, 0, 0, 0, 0, 0, 0)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", dvinfo)))
    movi = lst(b"movi", b"".join(chunk(b"00__", f) for f in frames))
    body = b"AVI " + hdrl + movi
    open(dst, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
