// The program's own drawn glyph strips for the skin elements that hold rows
// of small button images: the main, other, script, track, stock-menu,
// explorer and motion button glyphs, the dock-window buttons (close,
// maximise, restore, gripper), the bus, FX and input blocks, the envelope
// handles, the play head, the pan speakers, the cross-fade curves and the
// white swatches the track colours tint. Each strip is a row of square
// cells drawn into a 32-bit DIB section with premultiplied alpha; a glyph
// strip's cell shows a distinct pictogram per index, since which command a
// glyph stands for is decided where the strip is used. The scroll-bar sheet
// ("TvScroll") has no built-in image: scroll bars draw with the theme
// unless a skins file supplies one.
#pragma once

#include <windows.h>

// Cells of the dock-window button strip.
enum : int {
  kDockGlyphClose = 0,
  kDockGlyphMaximize = 1,
  kDockGlyphRestore = 2,
  kDockGlyphGripper = 3,
};

// The built-in strip of a glyph resource id, or null when it has none; the
// caller owns the bitmap. `cells` (may be null) gets the number of cells.
HBITMAP SkinBuiltInGlyphs_Create(int resource, int* width, int* height, int* cells);
BOOL SkinBuiltInGlyphs_Has(int resource);
