#!/usr/bin/env python3
"""Seeded skin descriptions with the registry values they must give, worked
out here on their own: for each seed a skin ("peer-N", a folder for even
seeds, a zip archive for odd ones) whose Skyns.xml (written with xml.etree)
gives colours in every literal syntax, named colours with their blend, colour
pairs, metrics in the integer syntaxes, element names in any case, and
entries the reader must skip, colour fills, gradient fills (horizontal,
vertical or of the default mode, their colours literal or named), either
kind with a border of one colour or of two blended at times and the other
fill-frame fields (content and clip rectangles, offset, preferred size) at
times, pattern fills of every raster
operation, theme fills, ellipses (their colour at the centre, nothing at the corners),
image fills of a generated bitmap cut into nine-grids (each edge and the
centre tiled or stretched), texts of a colour whose FONT sets a size or a
style, with a shadow or in capitals at times, user controls of colour states (a DEFAULT and some states of
their own, the states up to the highest one's id) or of an image strip (one row a state), either with text
states at times, and theme controls; beside it "peer-N.expected", one line per value: "color NAME
AARRGGBB", "metric NAME VALUE", "fill NAME W H X Y AARRGGBB" (the colour the
fill shows at (X, Y) painted into a W x H rectangle), "textcolor NAME
AARRGGBB", "textheight NAME H", "textweight NAME W" or "textitalic NAME
0|1", "control NAME STATE W H X Y AARRGGBB" (the colour the control's state
shows at (X, Y) of a W x H rectangle: its own or the DEFAULT's),
"paint NAME W H X Y RRGGBB" (the pixel a pattern fill paints at (X, Y) of a
W x H white picture: its checkerboard of single pixels through the raster
operation), "theme NAME W H PART STATE 0" (a theme fill painted as the theme draws
the button class's part and state: no pixel differs),
"textshadow NAME DX DY" (how much wider and higher the shadow makes a text
than its font alone measures), "textcaps NAME 0|1" (whether it measures
lower case as capitals), "fillframe NAME W H L T R B X Y PW PH" (the content
rectangle of a W x H fill, its offset and preferred size), "shadowpaint NAME
SHOWN TEXT SHADOW DX DY 0" (the pixels of "Mixgy" painted that differ from
plain GDI's SHOWN in the shadow's colour at the offset under the text's),
"statetext NAME STATE RRGGBB 0" (the same for a control state's text),
"themestate NAME STATE 0|1" (whether a theme control has the state) and
"themepaint NAME W H CLASS PART STATE 0" (a theme control's state painted
as the theme draws the class's part and state: no pixel differs);
and image sets, a tri-state image set and an animation of generated PNG
strips (cut from a larger picture by SUB-RECT at times), and a framed bitmap
style: "strip NAME W H COUNT" (item size and count), "item NAME N X Y RRGGBB"
(the colour item N shows at (X, Y) painted at its size), "whole NAME WIDTH
X Y RRGGBB" (the strip painted at its size), "animation NAME COUNT DURATION W H
RATE", "frame NAME TIME X Y RRGGBB" (the frame of the time, in 100 ns units)
and "style NAME W H L T R B" (the content rectangle of a W x H rectangle).
The image-set names are registered by the test's manager.
Usage: make_skyn_peer.py FOLDER [COUNT]"""
import os
import random
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET
import zlib

COLOURS = ["System.Color.ScrollBar", "System.Color.Background", "System.Color.ActiveCaption",
           "System.Color.InactiveCaption", "System.Color.Menu", "System.Color.Window", "System.Color.WindowFrame",
           "System.Color.MenuText", "System.Color.WindowText", "System.Color.CaptionText",
           "System.Color.ActiveBorder", "System.Color.InactiveBorder", "System.Color.AppWorkspace",
           "System.Color.Highlight", "System.Color.HighlightText", "System.Color.ButtonFace",
           "System.Color.ButtonShadow", "System.Color.GrayText", "System.Color.ButtonText",
           "System.Color.InactiveCaptionText", "System.Color.ButtonHighlight", "System.Color.3DDarkShadow",
           "System.Color.3DLight", "System.Color.InfoText", "System.Color.InfoBackground"]
METRICS = ["System.Dialog.Background.Skynned.Metric", "System.Dialog.Controls.Skynned.Metric",
           "Dezu.ToolBar.ImageToTextSpace.Metric", "System.Button.XOffset.Metric", "System.ToolBar.XOffset.Metric",
           "System.HScroll.Width.Metric", "System.VScroll.Height.Metric"]

FILLS = ["System.Dialog.Parent.Background.Fill", "System.Dialog.Child.Background.Fill", "System.DoneBar.Bar.Fill",
         "System.ComboBox.List.Background.Hot.Fill"]
TEXTS = ["System.StaticText.Text", "System.DoneBar.Text", "System.ComboBox.Text", "Dezu.Property.Text"]
# User controls and the states they have.
CONTROLS = [("System.PushButton.Control", 5), ("System.CheckBox.Control", 12)]
STRIPS = ["Peer.Strip.ImageSet", "Peer.Glyphs.ImageSet"]
TRISTATE = "Peer.Tool.[NAME].Images"
TRISTATE_STATES = ["Normal", "Hot", "Disabled"]
ANIMATION = "Peer.Spinner.Animation"
STYLE = "Peer.Thumb.Style"
RATES = [2, 4, 5, 10, 12.5, 25]
EXPAND = ["TILE", "STRETCH", "TILEY_STRETCHX", "TILEX_STRETCHY"]
# The cells the five expand fields give their modes to: centre, left, top, right, bottom.
EXPAND_CELLS = [4, 3, 1, 5, 7]

# Weights whose 255ths round alike in single and double precision.
WEIGHTS = [0, 0.2, 0.25, 0.4, 0.5, 0.65, 0.75, 0.8, 1]


def blend(c1, c2, weight):
    """The 8-bit blend of two ARGB words, weight of the first."""
    t = int(weight * 255 + 0.5) & 0xFF
    u = 255 - t
    out = 0
    for shift in (0, 8, 16, 24):
        a, b = (c1 >> shift) & 0xFF, (c2 >> shift) & 0xFF
        d = (b - a) * u + 128
        v = a + ((d + (d >> 8)) >> 8)
        out |= max(0, min(255, v)) << shift
    return out


def literal(rng):
    """A colour text in one of the literal syntaxes and its ARGB word."""
    r, g, b, a = (rng.randrange(256) for _ in range(4))
    form = rng.randrange(6)
    if form == 0:
        return "#%02X%02X%02X" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b
    if form == 1:
        return "#%02x%02x%02x%02x" % (a, r, g, b), a << 24 | r << 16 | g << 8 | b
    if form == 2:
        return "0x%02X%02X%02X%02X" % (r, g, b, a), a << 24 | r << 16 | g << 8 | b
    if form == 3:
        return "0x%02X%02X%02X" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b
    if form == 4:
        return "%d, %d,%d" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b
    return " %d,%d , %d, %d" % (r, g, b, a), a << 24 | r << 16 | g << 8 | b


def opaque_literal(rng):
    """A colour text in one of the literal syntaxes that leave the alpha at 255, and its ARGB word."""
    r, g, b = (rng.randrange(256) for _ in range(3))
    form = rng.randrange(4)
    if form == 0:
        return "#%02X%02X%02X" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b
    if form == 1:
        return "0x%02X%02X%02XFF" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b
    if form == 2:
        return "%d, %d,%d" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b
    return "#FF%02x%02x%02x" % (r, g, b), 0xFF000000 | r << 16 | g << 8 | b


def case(rng, name):
    return rng.choice([name, name.lower(), name.upper()])


def metric_text(rng, value):
    form = rng.randrange(4)
    if form == 0:
        return str(value)
    if form == 1 and value >= 1000:
        return "{:,}".format(value)
    if form == 2 and value >= 0:
        return "#%X" % value
    return "%d.%d" % (value, rng.randrange(10)) if value >= 0 else str(value)


def bitmap(pixels):
    """A 24-bit bitmap file of rows of 0xRRGGBB pixels, the top row first."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    header = struct.pack("<2sIHHI", b"BM", 54 + stride * height, 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 0, 0, 0, 0)
    rows = b""
    for row in reversed(pixels):
        data = b"".join(struct.pack("<BBB", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) for c in row)
        rows += data + b"\0" * (stride - 3 * width)
    return header + rows


def png(pixels):
    """A 24-bit PNG file of rows of 0xRRGGBB pixels, the top row first."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + b"".join(struct.pack(">I", c)[1:] for c in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def strip_entry(rng, skyns, pictures, kind, name, file):
    """An entry of a generated strip: (the strip's pixels, item width, full cells, count)."""
    w, h = rng.randrange(3, 9), rng.randrange(3, 9)
    full = rng.randrange(2, 6)
    width = full * w + (rng.randrange(1, w) if rng.random() < 0.3 else 0)
    strip = [[rng.randrange(1 << 24) for _ in range(width)] for _ in range(h)]
    entry = ET.SubElement(skyns, "SKYN", type=case(rng, kind), name=name)
    ET.SubElement(entry, "FILENAME").text = file
    ET.SubElement(entry, "ITEM-WIDTH").text = str(w)
    if rng.random() < 0.5:
        mx, my = rng.randrange(1, 5), rng.randrange(1, 5)
        pw, ph = width + mx + rng.randrange(3), h + my + rng.randrange(3)
        picture = [[rng.randrange(1 << 24) for _ in range(pw)] for _ in range(ph)]
        for y in range(h):
            picture[my + y][mx:mx + width] = strip[y]
        ET.SubElement(entry, "SUB-RECT").text = "%d, %d, %d, %d" % (mx, my, mx + width, my + h)
    else:
        picture = strip
    pictures[file] = png(picture)
    return entry, strip, w, full, (width + w - 1) // w


def add_items(rng, name, strip, w, full, lines):
    h = len(strip)
    for _ in range(4):
        n, x, y = rng.randrange(full), rng.randrange(w), rng.randrange(h)
        lines.append("item %s %d %d %d %06X" % (name, n, x, y, strip[y][n * w + x]))
    for _ in range(3):
        x, y = rng.randrange(len(strip[0])), rng.randrange(h)
        lines.append("whole %s %d %d %d %06X" % (name, len(strip[0]), x, y, strip[y][x]))


def add_strips(rng, skyns, pictures, lines):
    """Image sets, a tri-state set, an animation and a framed style."""
    for index, name in enumerate(rng.sample(STRIPS, rng.randrange(0, 3))):
        _, strip, w, full, count = strip_entry(rng, skyns, pictures, "ImageSet", name, "strip%d.png" % index)
        lines.append("strip %s %d %d %d" % (name, w, len(strip), count))
        add_items(rng, name, strip, w, full, lines)
    if rng.random() < 0.6:
        _, strip, w, full, count = strip_entry(rng, skyns, pictures, "ImageSetTristate", TRISTATE, "tool.png")
        for state in TRISTATE_STATES:
            lines.append("strip %s %d %d %d" % (TRISTATE.replace("[NAME]", state), w, len(strip), count))
        add_items(rng, TRISTATE.replace("[NAME]", "Normal"), strip, w, full, lines)
    if rng.random() < 0.6:
        entry, strip, w, full, count = strip_entry(rng, skyns, pictures, "Animation", ANIMATION, "spin.png")
        rate = rng.choice(RATES)
        ET.SubElement(entry, "FRAME-RATE").text = str(rate)
        if rng.random() < 0.5:
            ET.SubElement(entry, "FRAME-START").text = "3"  # has no effect: every frame from the first
        lines.append("animation %s %d %d %d %d %s" % (ANIMATION, count, int(count * 1e7 / rate + 0.5), w, len(strip),
                                                     rate))
        for _ in range(3):
            frame = rng.randrange(full)
            k = frame + count * rng.randrange(3)
            time = int((k + 0.5) * 1e7 / rate)
            x, y = rng.randrange(w), rng.randrange(len(strip))
            lines.append("frame %s %d %d %d %06X" % (ANIMATION, time, x, y, strip[y][frame * w + x]))
    if rng.random() < 0.6:
        insets = [rng.randrange(0, 12) for _ in range(4)]
        minimum = rng.choice([0, 1, 20, 64])
        attributes = {"name": STYLE}
        if rng.random() < 0.7:
            attributes["mode"] = case(rng, "Framed")
        entry = ET.SubElement(skyns, "SKYN", type="BitmapStyle", **attributes)
        ET.SubElement(entry, "CONTENT-RECT").text = ",".join(str(i) for i in insets)
        ET.SubElement(entry, "MIN-SIZE").text = str(minimum)
        for _ in range(2):
            width, height = rng.randrange(10, 120), rng.randrange(10, 120)
            content = [insets[0], insets[1], width - insets[2], height - insets[3]]
            m = min(max(minimum, 1), 10000)
            if content[2] - content[0] < m or content[3] - content[1] < m:
                content = [0, 0, width, height]
            lines.append("style %s %d %d %d %d %d %d" % ((STYLE, width, height) + tuple(content)))


def stretched(src, dst, x, y):
    """The source point a stretched piece shows at (x, y) of its destination."""
    (sl, st, sr, sb), (dl, dt, dr, db) = src, dst
    fx = 0 if dr - dl < 2 else (x - dl) / (dr - dl - 1)
    fy = 0 if db - dt < 2 else (y - dt) / (db - dt - 1)
    return sl + int(fx * max(sr - sl - 1, 0) + 0.5), st + int(fy * max(sb - st - 1, 0) + 0.5)


def tiled(src, dst, mode, x, y):
    """The source point a piece of that fill mode shows (origin 0)."""
    (sl, st, sr, sb), (dl, dt, _, _) = src, dst
    tx, ty = sl + (x - dl) % (sr - sl), st + (y - dt) % (sb - st)
    sx, sy = stretched(src, dst, x, y)
    return [(tx, ty), (sx, sy), (sx, ty), (tx, sy)][mode & 3]


def grid_sample(pixels, edges, modes, width, height, x, y):
    """The colour a nine-grid of the picture shows at (x, y) of a width x
    height rectangle at least as large as its edges."""
    h, w = len(pixels), len(pixels[0])
    left, top, right, bottom = edges
    src_x, src_y = [0, left, w - right, w], [0, top, h - bottom, h]
    dst_x, dst_y = [0, left, width - right, width], [0, top, height - bottom, height]
    column = 0 if x < left else 2 if x >= width - right else 1
    row = 0 if y < top else 2 if y >= height - bottom else 1
    cell = row * 3 + column
    src = (src_x[column], src_y[row], src_x[column + 1], src_y[row + 1])
    dst = (dst_x[column], dst_y[row], dst_x[column + 1], dst_y[row + 1])
    px, py = stretched(src, dst, x, y) if cell in (0, 2, 6, 8) else tiled(src, dst, modes[cell], x, y)
    return 0xFF000000 | pixels[py][px]


def lerp8(a, b, w):
    """The 8-bit step from a towards b by w 255ths."""
    d = (b - a) * w + 128
    return max(0, min(255, a + ((d + (d >> 8)) >> 8)))


def gradient_sample(c1, c2, vertical, width, height, x, y):
    """A gradient's colour at (x, y): c1 at the left (top) edge, c2 at the right (bottom)."""
    span, at = (height, y) if vertical else (width, x)
    w = int(at / (span - 1) * 255 + 0.5) if span >= 2 else 0
    return sum(lerp8((c1 >> shift) & 0xFF, (c2 >> shift) & 0xFF, w) << shift for shift in (0, 8, 16, 24))


def add_border(rng, entry, opaque=False):
    """A border around half the fills: its widths (left, top, right, bottom)
    and colour, or None. The colour is one colour, or at times two blended
    ("BORDER-COLOREX"); opaque ones when asked."""
    if rng.random() < 0.5:
        return None
    widths = [rng.randrange(4) for _ in range(4)]
    widths[rng.randrange(4)] = rng.randrange(1, 4)
    pick = opaque_literal if opaque else literal
    ET.SubElement(entry, "BORDER-RECT").text = ",".join(str(w) for w in widths)
    if rng.random() < 0.4:
        weight = rng.choice(WEIGHTS)
        t1, v1 = pick(rng)
        t2, v2 = pick(rng)
        pair = ET.SubElement(entry, "BORDER-COLOREX")
        ET.SubElement(pair, "COLOR1").text = t1
        ET.SubElement(pair, "COLOR2").text = t2
        ET.SubElement(pair, "BLEND").text = str(weight)
        return widths, blend(v1, v2, weight)
    text, colour = pick(rng)
    ET.SubElement(entry, "BORDER-COLOR").text = text
    return widths, colour


def rect_text(rng, values):
    """A rectangle or point in one of the separator styles."""
    return rng.choice([", ", ",", " "]).join(str(v) for v in values)


def add_frame_fields(rng, entry):
    """The other fill-frame fields, each at times: "CONTENT-RECT" and "CLIP-RECT"
    insets, "OFFSET" and "PREF-SIZE" (pixels). Returns them, absent ones zero."""
    fields = {"CONTENT-RECT": [0] * 4, "CLIP-RECT": [0] * 4, "OFFSET": [0, 0], "PREF-SIZE": [0, 0]}
    for tag in fields:
        if rng.random() < 0.5:
            if tag == "OFFSET":
                values = [rng.randrange(-6, 12) for _ in range(2)]
            elif tag == "PREF-SIZE":
                values = [rng.randrange(0, 90) for _ in range(2)]
            else:
                values = [rng.randrange(0, 9) for _ in range(4)]
            fields[tag] = values
            ET.SubElement(entry, tag).text = rect_text(rng, values)
    return fields


def frame_line(name, fields, width, height):
    """The frame's rectangles of a width x height fill: "fillframe NAME W H" with the
    content rectangle, the offset and the preferred size."""
    l, t, r, b = fields["CONTENT-RECT"]
    return "fillframe %s %d %d %d %d %d %d %d %d %d %d" % ((name, width, height, l, t, width - r, height - b) +
                                                      tuple(fields["OFFSET"]) + tuple(fields["PREF-SIZE"]))


def in_border(border, width, height, x, y):
    left, top, right, bottom = border[0]
    return x < left or x >= width - right or y < top or y >= height - bottom


def add_colour_fill(rng, skyns, name, lines):
    """A plain colour fill: every point shows its colour, or its border's."""
    entry = ET.SubElement(skyns, "SKYN", type="Fill", mode=case(rng, "Color"), name=name)
    # Opaque at times, so that what it paints over white is its colour.
    opaque = rng.random() < 0.5
    text, value = (opaque_literal if opaque else literal)(rng)
    ET.SubElement(entry, "COLOR").text = text
    border = add_border(rng, entry, opaque)
    fields = add_frame_fields(rng, entry)
    width, height = rng.randrange(8, 60), rng.randrange(8, 40)
    points = [(0, 0), (width - 1, height - 1)] + [(rng.randrange(width), rng.randrange(height)) for _ in range(3)]
    for x, y in points:
        shown = border[1] if border and in_border(border, width, height, x, y) else value
        lines.append("fill %s %d %d %d %d %08X" % (name, width, height, x, y, shown))
    lines.append(frame_line(name, fields, width, height))
    if not opaque:
        return
    # Painted: the border, then the fill inside it but for the hollow centre the
    # clip insets leave inside the border (when that centre is not empty).
    bl, bt, br, bb = border[0] if border else (0, 0, 0, 0)
    cl, ct, cr, cb = fields["CLIP-RECT"]
    hollow = (bl + cl, bt + ct, width - br - cr, height - bb - cb)
    has_hollow = hollow[2] > hollow[0] and hollow[3] > hollow[1] and any(fields["CLIP-RECT"])
    centre = ((hollow[0] + hollow[2]) // 2, (hollow[1] + hollow[3]) // 2)
    for x, y in points + [centre, (bl + cl, bt + ct)]:
        if not (0 <= x < width and 0 <= y < height):
            continue
        if border and in_border(border, width, height, x, y):
            shown = border[1]
        elif has_hollow and hollow[0] <= x < hollow[2] and hollow[1] <= y < hollow[3]:
            shown = 0xFFFFFF
        else:
            shown = value
        lines.append("paint %s %d %d %d %d %06X" % (name, width, height, x, y, shown & 0xFFFFFF))


def colour_or_named(rng, named):
    """A literal colour, or at times a named colour of the skin (in any case)."""
    if named and rng.random() < 0.3:
        ref = rng.choice(sorted(named))
        return case(rng, ref), named[ref]
    return literal(rng)


def add_gradient_fill(rng, skyns, name, lines, named):
    """A gradient fill, horizontal when its mode is left out, sampled across its run."""
    entry = ET.SubElement(skyns, "SKYN", type="Fill", mode=case(rng, "Gradient"), name=name)
    t1, c1 = colour_or_named(rng, named)
    t2, c2 = colour_or_named(rng, named)
    ET.SubElement(entry, "COLOR1").text = t1
    ET.SubElement(entry, "COLOR2").text = t2
    mode = rng.randrange(3)  # 0 left out, 1 horizontal, 2 vertical
    if mode:
        ET.SubElement(entry, "GRADIENT-MODE").text = case(rng, "VERTICAL" if mode == 2 else "HORIZONTAL")
    border = add_border(rng, entry)
    fields = add_frame_fields(rng, entry)
    width, height = rng.randrange(8, 60), rng.randrange(8, 40)
    lines.append(frame_line(name, fields, width, height))
    # Inside a border the gradient runs across what the border leaves.
    left, top, right, bottom = border[0] if border else (0, 0, 0, 0)
    points = [(0, 0), (width - 1, height - 1)] + [(rng.randrange(width), rng.randrange(height)) for _ in range(4)]
    for x, y in points:
        if border and in_border(border, width, height, x, y):
            shown = border[1]
        else:
            shown = gradient_sample(c1, c2, mode == 2, width - left - right, height - top - bottom, x - left, y - top)
        lines.append("fill %s %d %d %d %d %08X" % (name, width, height, x, y, shown))


ROPS = ["PATCOPY", "PATINVERT", "DSTINVERT", "BLACKNESS", "WHITENESS"]


def pattern_pixel(rop, c1, c2, origin, x, y):
    """The RGB a SINGLEDOTS pattern paints at (x, y) over white: the dither
    brush's checkerboard (rows 0x5555 and 0xAAAA from the brush origin; a
    clear bit takes the text colour COLOR1, a set bit the background COLOR2,
    alpha dropped) through the raster operation."""
    bit = ((x - origin[0]) + (y - origin[1])) & 1
    pattern = (c2 if bit else c1) & 0xFFFFFF
    return {"PATCOPY": pattern, "PATINVERT": pattern ^ 0xFFFFFF, "DSTINVERT": 0, "BLACKNESS": 0,
            "WHITENESS": 0xFFFFFF}[rop]


def add_pattern_fill(rng, skyns, name, lines):
    """A pattern fill of one raster operation: painted pixels, and opaque white sampled."""
    entry = ET.SubElement(skyns, "SKYN", type="Fill", mode=case(rng, "Pattern"), name=name)
    rop = rng.choice(ROPS)
    ET.SubElement(entry, "PATTERN-TYPE").text = case(rng, "SINGLEDOTS")
    ET.SubElement(entry, "PATTERN-MODE").text = rop
    t1, c1 = literal(rng)
    t2, c2 = literal(rng)
    ET.SubElement(entry, "COLOR1").text = t1
    ET.SubElement(entry, "COLOR2").text = t2
    origin = [0, 0]
    for axis, tag in enumerate(["BRUSH-ORG-X", "BRUSH-ORG-Y"]):
        if rng.random() < 0.5:
            origin[axis] = rng.randrange(8)
            ET.SubElement(entry, tag).text = str(origin[axis])
    width, height = rng.randrange(4, 40), rng.randrange(4, 30)
    points = [(0, 0), (1, 0), (0, 1), (width - 1, height - 1)] + [(rng.randrange(width), rng.randrange(height))
                                                                  for _ in range(4)]
    for x, y in points:
        lines.append("paint %s %d %d %d %d %06X" % (name, width, height, x, y, pattern_pixel(rop, c1, c2, origin, x, y)))
    lines.append("fill %s %d %d %d %d %08X" % (name, width, height, width // 2, height // 2, 0xFFFFFFFF))


def add_theme_fill(rng, skyns, name, lines):
    """A theme fill: the grammar's one class, part and state (the button class's
    normal push button), drawn as the theme draws it and sampled as opaque white."""
    entry = ET.SubElement(skyns, "SKYN", type="Fill", mode=case(rng, "Theme"), name=name)
    ET.SubElement(entry, "THEME").text = case(rng, "BUTTON")
    ET.SubElement(entry, "THEME-PART").text = case(rng, "BP_PUSHBUTTON")
    ET.SubElement(entry, "THEME-STATE").text = case(rng, "PBS_NORMAL")
    width, height = rng.randrange(13, 60), rng.randrange(13, 30)
    lines.append("theme %s %d %d 1 1 0" % (name, width, height))
    lines.append("fill %s %d %d %d %d %08X" % (name, width, height, width // 2, height // 2, 0xFFFFFFFF))


def add_ellipse_fill(rng, skyns, name, lines):
    """An ellipse, with a border at times: its colour at the centre, nothing
    at the corners."""
    entry = ET.SubElement(skyns, "SKYN", type="Fill", mode=case(rng, "Ellipse"), name=name)
    text, value = literal(rng)
    ET.SubElement(entry, "COLOR").text = text
    if rng.random() < 0.5:
        ET.SubElement(entry, "BORDER-THICKNESS").text = str(rng.randrange(1, 4))
        ET.SubElement(entry, "BORDER-COLOR").text = literal(rng)[0]
    width, height = rng.randrange(12, 60), rng.randrange(12, 40)
    lines.append("fill %s %d %d %d %d %08X" % (name, width, height, width // 2, height // 2, value))
    for x, y in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
        lines.append("fill %s %d %d %d %d %08X" % (name, width, height, x, y, 0))


def add_fills(rng, skyns, pictures, lines, named):
    """Fills of every kind: colours, gradients, patterns, theme fills, ellipses, and image fills of
    generated pictures with colours sampled over their nine-grids."""
    for index, name in enumerate(rng.sample(FILLS, rng.randrange(0, 4))):
        kind = rng.randrange(6)
        if kind == 4:
            add_pattern_fill(rng, skyns, name, lines)
            continue
        if kind == 5:
            add_theme_fill(rng, skyns, name, lines)
            continue
        if kind == 3:
            add_ellipse_fill(rng, skyns, name, lines)
            continue
        if kind == 1:
            add_colour_fill(rng, skyns, name, lines)
            continue
        if kind == 2:
            add_gradient_fill(rng, skyns, name, lines, named)
            continue
        # Wider than both edges together, so that the centre keeps a pixel.
        w, h = rng.randrange(7, 16), rng.randrange(7, 16)
        pixels = [[rng.randrange(1 << 24) for _ in range(w)] for _ in range(h)]
        edges = [rng.randrange(1, 4) for _ in range(4)]
        fields = [rng.randrange(4) for _ in range(5)]
        modes = {cell: fields[i] for i, cell in enumerate(EXPAND_CELLS)}
        file = "grid%d.bmp" % index
        pictures[file] = bitmap(pixels)
        entry = ET.SubElement(skyns, "SKYN", type="Fill", mode=case(rng, "Image"), name=name)
        ET.SubElement(entry, "FILENAME").text = file
        ET.SubElement(entry, "EDGE-RECT").text = ",".join(str(e) for e in edges)
        ET.SubElement(entry, "EXPAND").text = ", ".join(EXPAND[f] for f in fields)
        width, height = rng.randrange(w, 60), rng.randrange(h, 40)
        points = [(0, 0), (width - 1, height - 1)] + [(rng.randrange(width), rng.randrange(height)) for _ in range(6)]
        for x, y in points:
            lines.append("fill %s %d %d %d %d %08X" % (name, width, height, x, y,
                                                     grid_sample(pixels, edges, modes, width, height, x, y)))


def add_texts(rng, skyns, lines):
    """Texts whose FONT sets a size, a style or both (the other fields stay the text's)."""
    for name in rng.sample(TEXTS, rng.randrange(0, 3)):
        entry = ET.SubElement(skyns, "SKYN", type=case(rng, "Text"), name=name)
        shadowed = rng.random() < 0.5
        # A shadowed text is opaque, so that its painting can be drawn again with plain GDI.
        text, value = (opaque_literal if shadowed else literal)(rng)
        ET.SubElement(entry, "COLOR").text = text
        lines.append("textcolor %s %08X" % (name, value))
        font = ET.SubElement(entry, "FONT")
        which = rng.randrange(3)
        if which != 1:
            size = -rng.randrange(8, 30)
            ET.SubElement(font, "SIZE").text = str(size)
            lines.append("textheight %s %d" % (name, size))
        if which != 0:
            bold, italic = rng.randrange(2), rng.randrange(2)
            words = (["BOLD"] if bold else []) + (["ITALIC"] if italic else []) or ["NORMAL"]
            ET.SubElement(font, "STYLE").text = ", ".join(words)
            lines.append("textweight %s %d" % (name, 700 if bold else 400))
            lines.append("textitalic %s %d" % (name, italic))
        dx = dy = 0
        if shadowed:
            shadow = ET.SubElement(entry, "TEXT-SHADOW")
            shadow_text, shadow_value = opaque_literal(rng)
            ET.SubElement(shadow, "COLOR").text = shadow_text
            dx, dy = 1, 1  # the offsets left out
            for tag in ("XOFFSET", "YOFFSET"):
                if rng.random() < 0.7:
                    offset = rng.randrange(-3, 4)
                    ET.SubElement(shadow, tag).text = str(offset)
                    dx, dy = (offset, dy) if tag == "XOFFSET" else (dx, offset)
        lines.append("textshadow %s %d %d" % (name, abs(dx), abs(dy)))
        caps = rng.random() < 0.5
        if caps:
            ET.SubElement(entry, "TEXT-PROPS").text = case(rng, "ALLCAPS")
        lines.append("textcaps %s %d" % (name, caps))
        if shadowed:
            # "Mixgy" painted: the shadow's colour at the offset, the text's over it, as shown (capitals or not).
            lines.append("shadowpaint %s %s %06X %06X %d %d 0" % (name, "MIXGY" if caps else "Mixgy", value & 0xFFFFFF,
                                                                shadow_value & 0xFFFFFF, dx, dy))


# Theme controls: the CONTROL and CONTROL-PART keywords, the class's theme
# name and numbers, and the states the theme's state table gives the part
# (0 for a part the table does not have).
THEME_CONTROLS = [("BUTTON", "BP_PUSHBUTTON", "BUTTON", 1, 1, 5), ("BUTTON", "BP_CHECKBOX", "BUTTON", 1, 3, 12),
                  ("SCROLLBAR", "SBP_ARROWBTN", "SCROLLBAR", 13, 1, 20),
                  ("SCROLLBAR", "SBP_THUMBBTNHORZ", "SCROLLBAR", 13, 2, 4),
                  ("SCROLLBAR", "SBP_SIZEBOX", "SCROLLBAR", 13, 10, 2), ("TOOLBAR", "TP_BUTTON", "TOOLBAR", 3, 1, 6),
                  ("TAB", "TABP_TABITEM", "TAB", 8, 1, 5), ("COMBOBOX", "CP_DROPDOWNBUTTON", "COMBOBOX", 15, 1, 4),
                  ("TREEVIEW", "TVP_GLYPH", "TREEVIEW", 11, 2, 2), ("TRACKBAR", "TKP_THUMB", "TRACKBAR", 9, 3, 5),
                  ("TRACKBAR", "TKP_TRACK", "TRACKBAR", 9, 1, 1), ("TREEVIEW", "TP_SPLITBUTTON", "TREEVIEW", 11, 3, 0)]
# Every stretch expand code: a control's image row drawn whole over its rectangle.
ROW_MODES = {cell: 1 for cell in EXPAND_CELLS}


def add_theme_control(rng, entry, name, lines):
    """A theme control: which states it has, and one of them drawn as the theme draws it."""
    keyword, part_keyword, theme, cls, part, count = rng.choice(THEME_CONTROLS)
    entry.set("mode", case(rng, "Theme"))
    ET.SubElement(entry, "CONTROL").text = case(rng, keyword)
    ET.SubElement(entry, "CONTROL-PART").text = case(rng, part_keyword)
    for state in range(0, count + 2):
        lines.append("themestate %s %d %d" % (name, state, 1 if 1 <= state <= count else 0))
    if count:
        width, height = rng.randrange(13, 60), rng.randrange(13, 30)
        lines.append("themepaint %s %d %d %s %d %d 0" % (name, width, height, theme, part, rng.randrange(1, count + 1)))


def add_strip_control(rng, entry, name, states, pictures, index, lines):
    """A user control of an image strip, one row per state from state 1 (the
    control has no state 0), cut by IMAGE-COUNT or by a SUB-RECT of a larger
    picture: each state shows its row stretched over the rectangle."""
    rows, row_height, row_width = rng.randrange(1, states + 1), rng.randrange(1, 6), rng.randrange(2, 9)
    strip = [[rng.randrange(1 << 24) for _ in range(row_width)] for _ in range(rows * row_height)]
    file = "rows%d.bmp" % index
    ET.SubElement(entry, "FILENAME").text = file
    ET.SubElement(entry, "ROW-HEIGHT").text = str(row_height)
    if rng.random() < 0.5:
        mx, my = rng.randrange(0, 4), rng.randrange(0, 4)
        pw, ph = row_width + mx + rng.randrange(3), rows * row_height + my + rng.randrange(3)
        picture = [[rng.randrange(1 << 24) for _ in range(pw)] for _ in range(ph)]
        for y, row in enumerate(strip):
            picture[my + y][mx:mx + row_width] = row
        ET.SubElement(entry, "SUB-RECT").text = rect_text(rng, [mx, my, mx + row_width, my + rows * row_height])
        if rng.random() < 0.5:
            ET.SubElement(entry, "IMAGE-COUNT").text = str(rows)
    else:
        picture = strip
        ET.SubElement(entry, "IMAGE-COUNT").text = str(rows)
    pictures[file] = bitmap(picture)
    width, height = rng.randrange(4, 40), rng.randrange(4, 30)
    for state in range(1, rows + 1):
        cut = strip[(state - 1) * row_height:state * row_height]
        for _ in range(2):
            x, y = rng.randrange(width), rng.randrange(height)
            lines.append("control %s %d %d %d %d %d %08X" % (name, state, width, height, x, y,
                                                           grid_sample(cut, [0, 0, 0, 0], ROW_MODES, width, height,
                                                                       x, y)))
    return rows + 1


def add_text_states(rng, entry, name, count, lines):
    """A TEXT-STATE-LIST: a DEFAULT colour and some states' own; without a
    TEXT-STATE every state of the control has a text, else the states up to the
    highest id. Each state from 1 paints "Mixgy" in its colour."""
    texts = ET.SubElement(entry, case(rng, "TEXT-STATE-LIST"))
    default_text, default_value = opaque_literal(rng)
    ET.SubElement(ET.SubElement(texts, "DEFAULT"), "COLOR").text = default_text
    own = {}
    for state in rng.sample(range(0, count + 2), rng.randrange(0, 3)):
        text, own[state] = opaque_literal(rng)
        ET.SubElement(ET.SubElement(texts, "TEXT-STATE", id=str(state)), "COLOR").text = text
    text_count = max(own) + 1 if own else count
    for state in range(1, text_count):
        lines.append("statetext %s %d %06X 0" % (name, state, own.get(state, default_value) & 0xFFFFFF))


def add_controls(rng, skyns, pictures, lines):
    """Controls: user controls of colour fill states (every state up to the highest FILL-STATE id
    shows its own colour, else the DEFAULT's; the states above it are the built-in control's), of
    image strips, either with text states at times, and theme controls."""
    for index, (name, states) in enumerate(rng.sample(CONTROLS, rng.randrange(0, 3))):
        entry = ET.SubElement(skyns, "SKYN", type=case(rng, "Control"), name=name)
        kind = rng.randrange(4)
        if kind == 3:
            add_theme_control(rng, entry, name, lines)
            continue
        if kind == 2:
            count = add_strip_control(rng, entry, name, states, pictures, index, lines)
            if rng.random() < 0.5:
                add_text_states(rng, entry, name, count, lines)
            continue
        fills = ET.SubElement(entry, case(rng, "FILL-STATE-LIST"))
        default_text, default_value = literal(rng)
        ET.SubElement(ET.SubElement(fills, "DEFAULT", mode="Color"), "COLOR").text = default_text
        own = {}
        for state in rng.sample(range(1, states + 1), rng.randrange(1, states + 1)):
            text, own[state] = literal(rng)
            ET.SubElement(ET.SubElement(fills, "FILL-STATE", id=str(state), mode="Color"), "COLOR").text = text
        width, height = rng.randrange(4, 40), rng.randrange(4, 30)
        # The control has the states up to its highest FILL-STATE id; these two have no state 0.
        for state in range(1, max(own) + 1):
            x, y = rng.randrange(width), rng.randrange(height)
            lines.append("control %s %d %d %d %d %d %08X" % (name, state, width, height, x, y,
                                                           own.get(state, default_value)))
        if rng.random() < 0.5:
            add_text_states(rng, entry, name, max(own) + 1, lines)


def make(seed):
    rng = random.Random(seed)
    expected = []
    root = ET.Element(case(rng, "Skyns"), version="1.0")
    info = ET.SubElement(root, case(rng, "SKYN-INFO"))
    ET.SubElement(info, "NAME").text = "Peer %d" % seed
    ET.SubElement(info, "UNKNOWN-NOTE").text = "skipped"
    named = {}
    colour_list = ET.SubElement(root, case(rng, "SKYN-COLOR-LIST"))
    for i in range(rng.randrange(1, 6)):
        name = "Peer.Colour.%d" % i
        item = ET.SubElement(colour_list, case(rng, "SKYN-COLOR"), name=name)
        if rng.random() < 0.5:
            text, value = literal(rng)
            ET.SubElement(item, "COLOR").text = text
        else:
            weight = rng.choice(WEIGHTS)
            t1, v1 = literal(rng)
            t2, v2 = literal(rng)
            ET.SubElement(item, "BLEND").text = str(weight)
            ET.SubElement(item, case(rng, "COLOR1")).text = t1
            ET.SubElement(item, "COLOR2").text = t2
            value = blend(v1, v2, weight)
        named[name.lower()] = value
    skyns = ET.SubElement(root, case(rng, "SKYN-LIST"))
    final = {}
    for name in rng.sample(COLOURS, rng.randrange(3, 10)):
        entry = ET.SubElement(skyns, "SKYN", type=case(rng, "Color"), name=name)
        kind = rng.randrange(3)
        if kind == 0:
            text, value = literal(rng)
            ET.SubElement(entry, "COLOR").text = text
        elif kind == 1 and named:
            ref = rng.choice(sorted(named))
            ET.SubElement(entry, "COLOR").text = case(rng, ref)
            value = named[ref]
        else:
            weight = rng.choice(WEIGHTS)
            t1, v1 = literal(rng)
            t2, v2 = literal(rng)
            pair = ET.SubElement(entry, "COLOREX")
            ET.SubElement(pair, "COLOR1").text = t1
            ET.SubElement(pair, "COLOR2").text = t2
            ET.SubElement(pair, "BLEND").text = str(weight)
            value = blend(v1, v2, weight)
        final[name] = value
    for name in rng.sample(METRICS, rng.randrange(1, 4)):
        value = rng.choice([0, 1, 7, 1024, 123456, -3])
        ET.SubElement(skyns, "SKYN", type="Metric", name=name, value=metric_text(rng, value))
        final[name] = ("metric", value)
    pictures, drawn = {}, []
    add_fills(rng, skyns, pictures, drawn, named)
    add_texts(rng, skyns, drawn)
    add_controls(rng, skyns, pictures, drawn)
    add_strips(rng, skyns, pictures, drawn)
    # Entries the reader skips: an unknown type and an unknown element.
    ET.SubElement(ET.SubElement(skyns, "SKYN", type="Brush", name="System.Color.Menu"), "COLOR").text = "#123456"
    ET.SubElement(skyns, "NOT-A-SKYN")
    for name, value in final.items():
        if isinstance(value, tuple):
            expected.append("metric %s %d" % (name, value[1]))
        else:
            expected.append("color %s %08X" % (name, value))
    expected += drawn
    return ET.tostring(root, encoding="utf-8", xml_declaration=True), expected, pictures


def main(out, count):
    os.makedirs(out, exist_ok=True)
    for seed in range(1, count + 1):
        document, expected, pictures = make(seed)
        name = "peer-%d" % seed
        files = dict(pictures, **{"Skyns.xml": document})
        if seed % 2:
            with zipfile.ZipFile(os.path.join(out, name + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
                for file, data in files.items():
                    z.writestr(file, data)
        else:
            os.makedirs(os.path.join(out, name), exist_ok=True)
            for file, data in files.items():
                with open(os.path.join(out, name, file), "wb") as f:
                    f.write(data)
        with open(os.path.join(out, name + ".expected"), "w") as f:
            f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 50)
