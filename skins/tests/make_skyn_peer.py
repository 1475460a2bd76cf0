#!/usr/bin/env python3
"""Seeded skin descriptions with the registry values they must give, worked
out here on their own: for each seed a skin ("peer-N", a folder for even
seeds, a zip archive for odd ones) whose Skyns.xml (written with xml.etree)
gives colours in every literal syntax, named colours with their blend, colour
pairs, metrics in the integer syntaxes, element names in any case, and
entries the reader must skip; beside it "peer-N.expected", one line per
element: "color NAME AARRGGBB" or "metric NAME VALUE".
Usage: make_skyn_peer.py FOLDER [COUNT]"""
import os
import random
import sys
import zipfile
import xml.etree.ElementTree as ET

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
    # Entries the reader skips: an unknown type and an unknown element.
    ET.SubElement(ET.SubElement(skyns, "SKYN", type="Brush", name="System.Color.Menu"), "COLOR").text = "#123456"
    ET.SubElement(skyns, "NOT-A-SKYN")
    for name, value in final.items():
        if isinstance(value, tuple):
            expected.append("metric %s %d" % (name, value[1]))
        else:
            expected.append("color %s %08X" % (name, value))
    return ET.tostring(root, encoding="utf-8", xml_declaration=True), expected


def main(out, count):
    os.makedirs(out, exist_ok=True)
    for seed in range(1, count + 1):
        document, expected = make(seed)
        name = "peer-%d" % seed
        if seed % 2:
            with zipfile.ZipFile(os.path.join(out, name + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr("Skyns.xml", document)
        else:
            os.makedirs(os.path.join(out, name), exist_ok=True)
            with open(os.path.join(out, name, "Skyns.xml"), "wb") as f:
                f.write(document)
        with open(os.path.join(out, name + ".expected"), "w") as f:
            f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 50)
