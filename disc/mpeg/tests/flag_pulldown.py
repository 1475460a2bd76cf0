#!/usr/bin/env python3
"""Flags a progressive MPEG-2 stream of film for 3:2 pulldown, as soft telecine
does: the sequence becomes interlaced at 30,000/1,001 frames a second
(frame_rate_code 4, progressive_sequence 0) and each picture, a progressive
frame, is shown for three fields and two in turn (top field first and
repeated, bottom first, bottom first and repeated, top first). Only header
flags change, so the pictures decode as before. The stream must have no
B-pictures (coding order is the order shown).

Usage: flag_pulldown.py IN OUT
"""
import sys

SEQUENCE_HEADER, EXTENSION = 0xB3, 0xB5
SEQUENCE_EXTENSION_ID, PICTURE_CODING_EXTENSION_ID = 1, 8
NTSC_RATE_CODE = 4
# (top_field_first, repeat_first_field) through the four-picture cycle.
CYCLE = [(1, 1), (0, 0), (0, 1), (1, 0)]


def flag(data: bytearray) -> int:
    pictures = 0
    at = data.find(b"\x00\x00\x01")
    while at >= 0 and at + 8 < len(data):
        code = data[at + 3]
        if code == SEQUENCE_HEADER:
            data[at + 7] = (data[at + 7] & 0xF0) | NTSC_RATE_CODE
        elif code == EXTENSION and data[at + 4] >> 4 == SEQUENCE_EXTENSION_ID:
            data[at + 5] &= ~0x08 & 0xFF  # progressive_sequence
        elif code == EXTENSION and data[at + 4] >> 4 == PICTURE_CODING_EXTENSION_ID:
            top, repeat = CYCLE[pictures % len(CYCLE)]
            flags = data[at + 7] & ~0x82 & 0xFF
            data[at + 7] = flags | (0x80 if top else 0) | (0x02 if repeat else 0)
            data[at + 8] |= 0x80  # progressive_frame
            pictures += 1
        at = data.find(b"\x00\x00\x01", at + 3)
    return pictures


def main() -> int:
    with open(sys.argv[1], "rb") as f:
        data = bytearray(f.read())
    if flag(data) == 0:
        print("no pictures flagged", file=sys.stderr)
        return 1
    with open(sys.argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
