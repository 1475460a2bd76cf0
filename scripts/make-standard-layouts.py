#!/usr/bin/env python3
"""Writes the two window layouts the program ships ("Audio Mixing" and
"Color Correction", shell/resources/*.TavroWindowLayout), which View >
Window Layouts loads from the "Standard Layouts" folder beside tavro.exe.

Each file is the XML preference file of a layout (shell/prefs/xmlprefsfile.h):
the window set (version 6, 1,264 bytes, shell/layouts/windowset.h) as
"WindowLayout", its version and the work area it was made for (1680 x 1050,
the reference the program scales the default layout from); a load scales the
columns and the dock height to the user's screen.

Usage:
  make-standard-layouts.py [OUTDIR]      (default: shell/resources)
"""

import os
import struct
import sys

REFERENCE_WIDTH = 1680
REFERENCE_HEIGHT = 1050
SET_VERSION = 6
SET_BYTES = 1264
KINDS = 24
AREAS = 12

DOCKED = 0x3  # docking allowed, attached to a dock area
WORD_A_SINGLE = 0x1  # a column named by word B
WORD_A_TABBED = 0x5  # a tab of a tabbed column

# Tool-window kinds and the View commands that open them.
KIND_COMMANDS = {1: 32219, 2: 32220, 3: 32221, 4: 32222, 5: 32223, 8: 32226, 9: 32227, 11: 32229}
FLOAT_SIZES = {3: (126, 320)}
DEFAULT_FLOAT_SIZE = (500, 300)

# Each layout: the dock height and its columns, left to right: (left edge,
# [kinds, the shown tab first]).
LAYOUTS = {
    # The mixer's column keeps its strips' width when the layout loads; the
    # trimmer beside it for the sound of the chosen file, the media at left.
    "Audio Mixing": (620, [(1, [1, 5]), (700, [2]), (1400, [3])]),
    # The preview and the scopes side by side over the video effects.
    "Color Correction": (520, [(1, [8, 5, 9]), (560, [4]), (1120, [11])]),
}


def word_b(left, column, tab, shown):
    return (left & 0xFFFF) << 16 | (tab & 0x3F) << 10 | (column & 0x3F) << 4 | (1 if shown else 0)


def window_set(dock_height, columns):
    placement = struct.pack("<3I2i2i4i", 44, 0, 3, -1, -1, -1, -1, 80, 80, REFERENCE_WIDTH - 160,
                            REFERENCE_HEIGHT - 160)
    header = placement + struct.pack("<6i", dock_height, 0, 1, 0, 0, 0)
    entries = [bytes(40)] * KINDS
    for column, (left, kinds) in enumerate(columns):
        right = columns[column + 1][0] - 1 if column + 1 < len(columns) else REFERENCE_WIDTH
        word_a = WORD_A_TABBED if len(kinds) > 1 else WORD_A_SINGLE
        for tab, kind in enumerate(kinds):
            width, height = FLOAT_SIZES.get(kind, DEFAULT_FLOAT_SIZE)
            entries[kind] = struct.pack("<4I6i", KIND_COMMANDS[kind], DOCKED, word_a,
                                        word_b(left, column, tab, tab == 0), width, height, left, 1, right,
                                        dock_height)
    record = header + bytes(16 * AREAS) + bytes(4) + b"".join(entries) + bytes(40)
    assert len(record) == SET_BYTES
    return record


def layout_file(record):
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Prefs>\r\n"
            f"  <Pref Name=\"WindowLayout\" Type=\"Binary\">{record.hex().upper()}</Pref>\r\n"
            f"  <Pref Name=\"WindowLayoutVersion\" Type=\"Int32\">{SET_VERSION}</Pref>\r\n"
            f"  <Pref Name=\"height\" Type=\"Int32\">{REFERENCE_HEIGHT}</Pref>\r\n"
            f"  <Pref Name=\"width\" Type=\"Int32\">{REFERENCE_WIDTH}</Pref>\r\n"
            "</Prefs>\r\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "shell", "resources")
    for name, (dock_height, columns) in LAYOUTS.items():
        path = os.path.join(out, f"{name}.TavroWindowLayout")
        with open(path, "w", newline="") as f:
            f.write(layout_file(window_set(dock_height, columns)))
        print(path)


if __name__ == "__main__":
    main()
