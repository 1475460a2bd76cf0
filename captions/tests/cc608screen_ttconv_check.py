#!/usr/bin/env python3
"""ttconv converts the pop-on SCC files of CC1 to CC4 that
cc608screen_peer_screens wrote into TTML, and each caption's paragraph must
show the screen decoder's displayed rows after that caption. ttconv's grid
is 40 x 19 cells with the 32 x 15 caption cells from cell (4, 2) on; a
paragraph's region starts at the caption's top row and its leftmost column,
and each <br/> goes a row down. Every row must lie where ours lies, the
leftmost column be ours, and each row hold our characters in order, each
italic and underlined as ours is (spans of tts:fontStyle and
tts:textDecoration). ttconv's TTML keeps no indent of a row within its
region and no blank cell of a tab offset or mid-row code, so the columns
after a row's first are not compared; nor are colours and backgrounds
(ttconv makes a mid-row italics code white and leaves some background codes
out; the cc_dec check compares both).
Usage: cc608screen_ttconv_check.py <folder>"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FILES = ["screens_cc1", "screens_cc2", "screens_cc3", "screens_cc4"]
TT = "{http://www.w3.org/ns/ttml}"
TTS = "{http://www.w3.org/ns/ttml#styling}"
GRID_COLUMNS, GRID_ROWS = 40, 19
FIRST_COLUMN, FIRST_ROW = 4, 2
ITALICS, UNDERLINE = 1, 2
# The decoder's colour codes as TTML colours.
COLOURS = {1: "#ffffff", 2: "#00ff00", 3: "#0000ff", 4: "#00ffff", 5: "#ff0000", 6: "#ffff00", 7: "#ff00ff",
           8: "#000000"}
WHITE, BLACK = 1, 8


def our_screens(path):
    """Each caption's rows: {row: (first column, [(character, italic, underline, colour, background)])},
    a blank cell between characters as a space."""
    screens = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            seed, cells = line.rstrip("\n").split("\t", 1)
            rows = {}
            for cell in filter(None, cells.split(";")):
                r, c, ch, fg, style, bg = cell.split(",")
                rows.setdefault(int(r), {})[int(c)] = (ch, bool(int(style) & ITALICS), bool(int(style) & UNDERLINE),
                                                       COLOURS.get(int(fg), "?"), COLOURS.get(int(bg), "?"))
            shaped = {}
            for r, columns in rows.items():
                first, last = min(columns), max(columns)
                shaped[r] = (first, [columns.get(c, (" ",)) for c in range(first, last + 1)])
            screens.append((seed, shaped))
    return screens


def percent(text):
    return [float(v.rstrip("%")) for v in text.split()]


def peer_screens(ttml):
    root = ET.fromstring(ttml)
    regions = {}
    for region in root.iter(TT + "region"):
        x, y = percent(region.get(TTS + "origin"))
        regions[region.get("{http://www.w3.org/XML/1998/namespace}id")] = (
            round(x * GRID_COLUMNS / 100) - FIRST_COLUMN, round(y * GRID_ROWS / 100) - FIRST_ROW)
    screens = []
    for p in root.iter(TT + "p"):
        left, top = regions[p.get("region")]
        rows, row = {}, top
        for child in p:
            if child.tag == TT + "br":
                row += 1
                continue
            if child.tag != TT + "span":
                continue
            italic = child.get(TTS + "fontStyle") == "italic"
            underline = "underline" in (child.get(TTS + "textDecoration") or "")
            colour = (child.get(TTS + "color") or COLOURS[WHITE]).lower()
            background = (child.get(TTS + "backgroundColor") or COLOURS[BLACK]).lower()
            for ch in child.text or "":
                rows.setdefault(row, []).append((ch, italic, underline, colour, background) if ch != " " else (" ",))
        screens.append((left, rows))
    return screens


# Characters ttconv shows in other forms than the decoder: the caret as a
# turned v, the four drawing corners heavy; and before a guillemet it keeps
# the character sent for decoders without extended characters, as '`'
# (the extended character replaces it in the decoder).
PEER_FORMS = {"\u028c": "^", "\u250f": "\u250c", "\u2513": "\u2510", "\u2517": "\u2514", "\u251b": "\u2518"}
GUILLEMETS = "\u00ab\u00bb"


def in_our_forms(cells):
    out = []
    for i, cell in enumerate(cells):
        if cell[0] == "`" and i + 1 < len(cells) and cells[i + 1][0] in GUILLEMETS:
            continue
        out.append((PEER_FORMS.get(cell[0], cell[0]),) + cell[1:])
    return out


def compare(seed, ours, peer):
    """The differences of one caption, as text."""
    left, rows = peer
    problems = []
    # Outer spaces of a row are no cells.
    trimmed = {}
    for r, cells in rows.items():
        while cells and cells[0] == (" ",):
            cells = cells[1:]
        while cells and cells[-1] == (" ",):
            cells = cells[:-1]
        if cells:
            trimmed[r] = cells
    if sorted(trimmed) != sorted(ours):
        return ["seed %s: rows %s, ttconv's %s" % (seed, sorted(ours), sorted(trimmed))]
    ours_left = min(first for first, _ in ours.values())
    if left != ours_left:
        problems.append("seed %s: leftmost column %d, ttconv's %d" % (seed, ours_left, left))
    for r, (first, cells) in sorted(ours.items()):
        mine = [c[:3] for c in cells if c != (" ",)]
        theirs = in_our_forms([c[:3] for c in trimmed[r] if c != (" ",)])
        if [c[0] for c in mine] != [c[0] for c in theirs]:
            problems.append("seed %s row %d: %r, ttconv's %r" % (seed, r, "".join(c[0] for c in mine),
                                                                 "".join(c[0] for c in theirs)))
            continue
        for i, (a, b) in enumerate(zip(mine, theirs)):
            if a != b:
                problems.append("seed %s row %d character %d: %r, ttconv's %r" % (seed, r, i, a, b))
                break
    return problems


def check(folder, name, out):
    ours = our_screens(os.path.join(folder, name + "_cells.txt"))
    ttml_path = os.path.join(out, name + ".ttml")
    subprocess.run(["ttconv", "convert", "-i", os.path.join(folder, name + ".scc"), "-o", ttml_path], check=True,
                   capture_output=True)
    with open(ttml_path, encoding="utf-8") as f:
        peer = peer_screens(f.read())
    if len(peer) != len(ours):
        print("%s: ttconv gave %d captions for our %d" % (name, len(peer), len(ours)), file=sys.stderr)
        return False
    problems = []
    for (seed, screen), theirs in zip(ours, peer):
        problems += compare(seed, screen, theirs)
    for problem in problems[:10]:
        print("%s %s" % (name, problem), file=sys.stderr)
    if problems:
        print("%s: %d differences in %d captions" % (name, len(problems), len(ours)), file=sys.stderr)
        return False
    print("%s: %d captions alike" % (name, len(ours)))
    return True


def main():
    folder = sys.argv[1]
    with tempfile.TemporaryDirectory() as out:
        ok = all([check(folder, name, out) for name in FILES])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
