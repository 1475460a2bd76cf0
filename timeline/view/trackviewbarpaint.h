// Drawing resources and styles of the strip's scroll and zoom bars: a strip
// of fourteen 12 x 10 glyphs and the magnifier, shared by every strip while
// the window class is registered; the flat style while skinning is on, the
// classic style built from edges and a dither brush otherwise.
#pragma once

#include <windows.h>

#include "timeline/view/trackviewtypes.h"

// Glyph indices of the glyph strip.
enum : int {
  kGlyphPlus = 0,
  kGlyphMinus = 1,
  kGlyphFit = 2,
  kGlyphMarker = 3,
  kGlyphLargeMagnifier = 4,
  kGlyphMagnifier = 5,
  kGlyphLeftTriangle = 6,
  kGlyphRightTriangle = 7,
  kGlyphLeftChevron = 8,
  kGlyphRightChevron = 9,
  kGlyphUpTriangle = 10,
  kGlyphDownTriangle = 11,
  kGlyphUpChevron = 12,
  kGlyphDownChevron = 13,
};

enum class TrackViewBarStyle { kFlat, kClassic };

// Counted: every TrackView_InitBarGlyphs needs a TrackView_FreeBarGlyphs.
// 0 when the magnifier image cannot be made.
int TrackView_InitBarGlyphs();
void TrackView_FreeBarGlyphs();
// The scroll-arrow glyph of a direction (0 left, 1 right, 2 up, 3 down) on a
// system of that version: chevrons on 5.1 and 5.2, triangles elsewhere.
int TrackView_ScrollArrowGlyph(int direction, DWORD major, DWORD minor);
TrackViewBarStyle TrackView_ChooseBarStyle();
// One glyph centred in the rectangle, one pixel down-right when pressed.
void Bar_DrawGlyph(const RECT* rect, HDC dc, int glyph, bool pressed, int colour);
