#!/usr/bin/env python3
"""ffmpeg's cc_dec decodes the SCC files that cc608screen_peer_screens wrote
(pop-on captions of CC1 and CC3; roll-up of two, three and four rows, roll-up
rows that several captions write, and paint-on captions of CC1, also over
the rows shown), extended
characters each after its base. Each caption's ASS event places its rows
with {\\pos(x,y)} on the peer's grid of 32 x 15 cells (x = 384 (0.1 + 0.025
column), y = 288 (0.1 + 0.0533 row)), its indent in hard blanks, and its
attributes in override tags that hold until changed: {\\c} the colour,
{\\i1} italics, {\\u1} underline, {\\3c} the background. Every character of
the screen decoder's displayed rows must lie in the same row and column with
the same colour, style and background; the colour of italic text is left out
(the peer makes a mid-row italics code white, the decoder keeps the colour).
Usage: cc608screen_peer_check.py <folder>"""
import re
import subprocess
import sys

# ASS colours (blue, green, red) as the decoder's colour codes.
COLOURS = {"FFFFFF": 1, "00FF00": 2, "FF0000": 3, "FFFF00": 4, "0000FF": 5, "00FFFF": 6, "FF00FF": 7,
           "000000": 8}
WHITE, BLACK, ITALICS, UNDERLINE = 1, 8, 1, 2
FILES = ["screens_cc1", "screens_cc3", "screens_rollup2_cc1", "screens_rollup3_cc1", "screens_rollup4_cc1",
         "screens_rollup3_continued_cc1", "screens_painton_cc1", "screens_painton_over_cc1"]
TOKEN = re.compile(r"\{([^}]*)\}|\\h|.", re.S)


def peer_screens(scc):
    ass = subprocess.run(["ffmpeg", "-v", "error", "-i", scc, "-f", "ass", "-"], check=True,
                         capture_output=True).stdout.decode("utf-8")
    screens = []
    for line in ass.splitlines():
        if not line.startswith("Dialogue:"):
            continue
        text = line.split(",", 9)[9]
        fg, bg, style = WHITE, BLACK, 0
        cells = []
        for row_text in text.split("\\N"):
            row = column = None
            for token in TOKEN.finditer(row_text):
                tags = token.group(1)
                if tags is not None:
                    for tag in tags.split("\\"):
                        pos = re.match(r"pos\(([\d.]+),([\d.]+)\)", tag)
                        if pos:
                            column = round((float(pos.group(1)) / 384 - 0.1) / 0.025)
                            row = round((float(pos.group(2)) / 288 - 0.1) / 0.0533)
                        elif tag.startswith("c&H"):
                            fg = COLOURS.get(tag[3:9].upper(), 0)
                        elif tag.startswith("3c&H"):
                            bg = COLOURS.get(tag[4:10].upper(), 0)
                        elif tag in ("i1", "i0"):
                            style = style | ITALICS if tag == "i1" else style & ~ITALICS
                        elif tag in ("u1", "u0"):
                            style = style | UNDERLINE if tag == "u1" else style & ~UNDERLINE
                    continue
                if column is None:
                    raise ValueError("a row without a position: %r" % line)
                if token.group(0) not in ("\\h", " "):
                    cells.append((row, column, token.group(0), None if style & ITALICS else fg, style, bg))
                column += 1
        screens.append(sorted(cells))
    return screens


def our_screens(path):
    screens = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            seed, cells = line.rstrip("\n").split("\t", 1)
            parsed = []
            for cell in filter(None, cells.split(";")):
                r, c, ch, fg, style, bg = cell.split(",")
                r, c, style = int(r), int(c), int(style)
                parsed.append((r, c, ch, None if style & ITALICS else int(fg), style, int(bg)))
            if seed.startswith("+") and screens:
                # A roll-up caption that went on in the row of the one before,
                # or a paint-on caption over the screen shown: the peer shows
                # the screen once, as it stands at the next carriage return or
                # erase.
                screens[-1] = (screens[-1][0] + seed, sorted(parsed))
            else:
                screens.append((seed, sorted(parsed)))
    return screens


def check(folder, name):
    ours = our_screens("%s/%s_cells.txt" % (folder, name))
    peer = peer_screens("%s/%s.scc" % (folder, name))
    if len(peer) != len(ours):
        print("%s: cc_dec gave %d screens for our %d" % (name, len(peer), len(ours)), file=sys.stderr)
        return False
    bad = [(seed, cells, theirs) for (seed, cells), theirs in zip(ours, peer) if cells != theirs]
    for seed, cells, theirs in bad[:5]:
        print("%s seed %s:\n  ours    %s\n  cc_dec  %s" % (name, seed, cells, theirs), file=sys.stderr)
    if bad:
        print("%s: %d of %d screens differ" % (name, len(bad), len(ours)), file=sys.stderr)
        return False
    print("%s: %d screens alike" % (name, len(ours)))
    return True


def main():
    folder = sys.argv[1]
    ok = all([check(folder, name) for name in FILES])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
