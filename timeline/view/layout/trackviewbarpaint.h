// Drawing resources and styles of the strip's scroll and zoom bars: a strip
// of fourteen 12 x 10 glyphs and the magnifier, shared by every strip while
// the window class is registered; the flat style while skinning is on, the
// classic style built from edges and a dither brush otherwise.
#pragma once

#include <windows.h>

#include "timeline/view/layout/trackviewtypes.h"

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

// The bars' drawing styles: the system's visual style, the skin's bitmap
// sheet, flat in the program's own colours while skinning is on, classic.
enum class TrackViewBarStyle { kThemed, kBitmap, kFlat, kClassic };

// What the choice of a style rests on.
struct TrackViewBarStyleInputs {
  bool themesActive;  // the theme record reports visual styles on
  bool bitmapOption;  // the bitmap option of the current colour mode
  bool sheet;         // the skin sheet exists
  bool skinning;      // the program's own colour scheme is on
};
TrackViewBarStyle TrackView_PickBarStyle(const TrackViewBarStyleInputs& inputs);

struct tXPTHEME;
// The theme record the bars consult; null puts back the bars' own record,
// read from the system when the glyphs are made.
void TrackView_SetBarTheme(const tXPTHEME* theme);
// Makes the skin sheet again from the skin's scroll-bar image ("TvScroll"),
// or drops it: it exists only while the bitmap option of the current colour
// mode is on, the skin has the image and the system is not in high contrast.
void TrackView_RefreshBarSheet();
bool TrackView_HasBarSheet();

// Alpha-blends a sheet cell onto the rectangle: `hBorder` columns at both
// ends (or `vBorder` rows) copied unscaled, the middle stretched; with both 0
// the whole cell stretched.
void Bar_DrawNineGrid(HDC dc, const RECT* dest, HDC sheet, const RECT* cell, int hBorder, int vBorder);
// Column 14 of the sheet in the row of the state (1 hot, 2 pressed, else
// normal) stretched over the rectangle; without a sheet a raised (pressed:
// sunken) edge over a face fill.
void Bar_DrawSkinCell(HDC dc, const RECT* rect, int state);
// The bus-row bar's divider band: themed, the visual style's vertical thumb
// over all but its last row; otherwise a highlight line, face lines and a
// shadow line at the bottom (the themed look falls back to that without a
// scroll-bar class in the visual style).
void Bar_DrawBusDivider(const TrackViewContext* ctx, HDC dc, const RECT& band, bool themed);
// A glyph's set pixels in `colour`, the others left as they are.
void Bar_DrawGlyphTransparent(const RECT* rect, HDC dc, int glyph, bool pressed, int colour);

// Counted: every TrackView_InitBarGlyphs needs a TrackView_FreeBarGlyphs.
// 0 when the magnifier image cannot be made.
int TrackView_InitBarGlyphs();
void TrackView_FreeBarGlyphs();
// The scroll-arrow glyph of a direction (0 left, 1 right, 2 up, 3 down) on a
// system of that version: chevrons on 5.1 and 5.2, triangles elsewhere.
int TrackView_ScrollArrowGlyph(int direction, DWORD major, DWORD minor);
TrackViewBarStyle TrackView_ChooseBarStyle();
// One glyph centred in the rectangle, one pixel down-right when pressed, on
// the face colour.
void Bar_DrawGlyph(const RECT* rect, HDC dc, int glyph, bool pressed, int colour);

// Whether the scroll arrows show chevrons (decided when the glyphs are made).
bool TrackView_BarChevrons();
// The style state's life, with the glyphs': the bars' own theme record and the sheet.
void TrackView_InitBarStyles();
void TrackView_FreeBarStyles();
// The themed drawing of a bar (false when the visual style has no scroll-bar
// class, and the caller draws it classic) and the sheet drawing.
bool TrackView_BarPaintThemed(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, bool vertical);
void TrackView_BarPaintBitmap(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, bool vertical);
