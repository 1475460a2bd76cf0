#!/usr/bin/env python3
"""Compares two folders of screenshots (scripts/shots.sh) pixel by pixel:
for each PNG both hold, the number of pixels that differ and the regions
they fall in (the differing pixels grouped into boxes of neighbouring
cells), and with --diff OUT a picture of each pair's differences (the
second shot dimmed, the differing pixels red). ImageMagick reads the
pictures. Usage: scripts/compare-shots.py BEFORE AFTER [--diff OUT]"""
import os
import subprocess
import sys

CELL = 16  # the side of the cells differences are grouped by, in pixels


def pixels(path):
    """(width, height, RGB bytes) of a picture."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = (int(v) for v in size.stdout.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return width, height, data


def regions(cells):
    """Boxes (left, top, right, bottom in cells) of the 8-connected groups of cells."""
    left = set(cells)
    boxes = []
    while left:
        stack = [left.pop()]
        xs, ys = [], []
        while stack:
            x, y = stack.pop()
            xs.append(x)
            ys.append(y)
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (x + dx, y + dy) in left:
                        left.remove((x + dx, y + dy))
                        stack.append((x + dx, y + dy))
        boxes.append((min(xs), min(ys), max(xs) + 1, max(ys) + 1))
    return sorted(boxes, key=lambda b: (b[1], b[0]))


def compare(before, after, diff_out):
    wb, hb, a = pixels(before)
    wa, ha, b = pixels(after)
    if (wb, hb) != (wa, ha):
        return "sizes differ: %dx%d and %dx%d" % (wb, hb, wa, ha)
    cells = {}
    mask = bytearray(wb * ha)
    for i in range(0, len(a), 3):
        if a[i:i + 3] != b[i:i + 3]:
            p = i // 3
            mask[p] = 1
            cell = (p % wb // CELL, p // wb // CELL)
            cells[cell] = cells.get(cell, 0) + 1
    count = sum(mask)
    if not count:
        return "identical"
    if diff_out:
        out = bytearray(len(b))
        for p in range(wb * ha):
            if mask[p]:
                out[3 * p:3 * p + 3] = b"\xff\x00\x00"
            else:
                out[3 * p:3 * p + 3] = bytes(v // 3 + 128 for v in b[3 * p:3 * p + 3])
        subprocess.run(["convert", "-size", "%dx%d" % (wb, ha), "-depth", "8", "rgb:-", diff_out],
                       input=bytes(out), check=True)
    boxes = []
    for l, t, r, btm in regions(cells):
        n = sum(v for (x, y), v in cells.items() if l <= x < r and t <= y < btm)
        boxes.append("(%d,%d)-(%d,%d) %d px" % (l * CELL, t * CELL, min(r * CELL, wb), min(btm * CELL, ha), n))
    return "%d pixels differ in %d regions: %s" % (count, len(boxes), "; ".join(boxes))


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    before, after = argv[0], argv[1]
    diff = argv[argv.index("--diff") + 1] if "--diff" in argv else None
    if diff:
        os.makedirs(diff, exist_ok=True)
    names = sorted(set(f for f in os.listdir(before) if f.endswith(".png")) |
                   set(f for f in os.listdir(after) if f.endswith(".png")))
    differing = 0
    for name in names:
        if not (os.path.exists(os.path.join(before, name)) and os.path.exists(os.path.join(after, name))):
            print("%s: only in %s" % (name, before if os.path.exists(os.path.join(before, name)) else after))
            differing += 1
            continue
        result = compare(os.path.join(before, name), os.path.join(after, name),
                         os.path.join(diff, name) if diff else None)
        differing += result != "identical"
        print("%s: %s" % (name, result))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
