#!/usr/bin/env python3
"""Writes raw 720x486 BGR24 frames whose first rows carry line-21 captions:
field 1 (row 1) a pop-on caption "HELLO" on CC1 and its erase, field 2
(row 2) a pop-on caption "WORLD" on CC3 and its erase, null pairs between,
on a flat grey picture. Usage: line21_frames.py > raw"""
import math
import sys

WIDTH, HEIGHT, FRAMES = 720, 486, 30
BIT = 13.5e6 / 503496.5          # samples per bit
START = 8.0                      # where the clock run-in begins
LOW, HIGH, PICTURE = 0, 128, 90

def parity(b):
    return b | (0x80 if bin(b).count("1") % 2 == 0 else 0)

def pair(hexword):
    return int(hexword[:2], 16), int(hexword[2:], 16)

FIELD1 = {5 + i: pair(w) for i, w in enumerate(
    "9420 9420 94ae 94ae 9470 9470 c845 4c4c 4f80 942f 942f".split())}
FIELD1[20] = FIELD1[21] = pair("942c")
FIELD2 = {12 + i: pair(w) for i, w in enumerate(
    "1520 1520 15ae 15ae 1570 1570 574f 524c c480 152f 152f".split())}
FIELD2[26] = FIELD2[27] = pair("152c")
NULL = (0x80, 0x80)
assert all(parity(b & 0x7F) == b for f in (FIELD1, FIELD2) for p in f.values() for b in p)

def row(b1, b2):
    bits = [0, 0, 1] + [(b1 >> k) & 1 for k in range(8)] + [(b2 >> k) & 1 for k in range(8)]
    out = bytearray()
    for x in range(WIDTH):
        t = (x - START) / BIT
        if t < 0:
            v = LOW
        elif t < 7:
            v = LOW + (HIGH - LOW) * (1 - math.cos(2 * math.pi * t)) / 2
        elif t < 7 + len(bits):
            v = HIGH if bits[int(t - 7)] else LOW
        else:
            v = LOW
        g = int(round(v))
        out += bytes((g, g, g))
    return bytes(out)

picture = bytes((PICTURE,)) * (WIDTH * 3)
for f in range(FRAMES):
    rows = [picture] * HEIGHT
    rows[0] = bytes(WIDTH * 3)
    rows[1] = row(*FIELD1.get(f, NULL))
    rows[2] = row(*FIELD2.get(f, NULL))
    sys.stdout.buffer.write(b"".join(rows))
