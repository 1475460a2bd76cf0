// Nine-grid images: an edge rectangle cuts a source image into four corners
// (kept at their size times the scale), four edges and a centre (tiled or
// stretched by their fill modes), and a destination rectangle too small for
// the edges takes three bands, three columns or the whole image stretched.
// The framed style fits a picture into a frame's insets (aspect kept,
// centred), then masks and overlays it with two nine-grids.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/images/dib.h"

// Fill mode words: bits 0-1 0 tile, 1 stretch, 2 stretch across and tile
// down, 3 tile across and stretch down; bit 2 smooth stretching.
enum : uint32_t {
  WSKYN_FILL_TILE = 0,
  WSKYN_FILL_STRETCH = 1,
  WSKYN_FILL_STRETCH_X = 2,
  WSKYN_FILL_STRETCH_Y = 3,
  WSKYN_FILL_SMOOTH = 4,
  WSKYN_FILL_STRETCH_SMOOTH = WSKYN_FILL_STRETCH | WSKYN_FILL_SMOOTH,
};

// Cells row by row: 0 top-left ... 4 centre ... 8 bottom-right.
struct WSKYN_3X3_DEF {
  RECT edges;          // left, top, right, bottom widths in pixels
  uint32_t modes[9];   // the fill mode of each edge cell and of the centre (corners unused)
};

// One drawn blit: the source and destination rectangles, whether it keeps
// its size (a corner, or a band or column end), its fill mode and cell mask.
struct WSKYN_GRID_BLIT {
  int cell;  // 0-8, or -1 for a band, a column or the whole image
  RECT source;
  RECT destination;
  bool fixed;
  bool smooth;
  uint32_t mode;
  uint32_t mask;
};

enum WSKYN_GRID_LAYOUT : int32_t {
  WSKYN_GRID_WHOLE = 0,    // narrower and lower than the edges
  WSKYN_GRID_BANDS = 1,    // narrower only: top, middle and bottom bands
  WSKYN_GRID_COLUMNS = 2,  // lower only: left, middle and right columns
  WSKYN_GRID_NINE = 3,
};

// Cell of the source rectangle, clamped into it.
RECT WSkyn_SourceCellRect(const RECT& edges, const RECT& source, int cell);
int WSkyn_NineGridLayout(const RECT& edges, int width, int height, double scaleX, double scaleY);
// The blits in drawing order; returns their number (at most 9). Blits whose
// source is empty are left out.
int WSkyn_NineGridBlits(const WSKYN_3X3_DEF& grid, const RECT& source, const RECT& destination, double scaleX,
                         double scaleY, WSKYN_GRID_BLIT blits[9]);
// The BGRA colour the nine-grid shows at (x, y) of the destination at scale 1.
uint32_t WSkyn_NineGridSample(const CQzDib* image, const RECT& source, const WSKYN_3X3_DEF& grid,
                              const RECT& destination, int x, int y, int originX, int originY);
// Composites the nine-grid of the image onto the destination rectangle of the
// target (mode 0 over, 1 mask), through the scratch image for scaled blits;
// the centre's pattern starts at the origin (the edges' at their corners).
HRESULT WSkyn_NineGridComposite(int mode, CQzDib* target, const CQzDib* image, const RECT& source,
                                const WSKYN_3X3_DEF& grid, const RECT& destination, BYTE alpha, double scaleX,
                                double scaleY, CQzPtr<CQzDib>* scratch, POINT origin = POINT{0, 0});

// The framed style's picture placement: the picture fitted into the target
// less the insets, aspect kept, centred (truncating).
RECT WSkyn_FramedFitRect(const RECT& insets, int targetWidth, int targetHeight, int pictureWidth, int pictureHeight);
// Renders the picture framed into the target: fitted, premultiplied, masked
// by the mask nine-grid and covered by the overlay nine-grid in the frame
// rectangle (the fitted rectangle grown by the insets). A target whose inner
// size is at most 1 gets the picture copied; a minimum size above the inner
// size renders large and shrinks.
HRESULT WSkyn_FramedRender(CQzDib* target, const CQzDib* picture, const RECT& insets, int minimumSize,
                           const CQzDib* overlay, const WSKYN_3X3_DEF& overlayGrid, const CQzDib* mask,
                           const WSKYN_3X3_DEF& maskGrid, CQzPtr<CQzDib>* scratch);

// What the analysis of a nine-grid's cells finds: per cell (bit 1 << cell)
// whether it is invisible, translucent, varies along x or y, or is one opaque
// colour (kept in solidColours); the grid's paint flags, and with
// WSKYN_PF_SOLID in them the one colour all nine cells show.
struct WSKYN_GRID_ANALYSIS {
  uint32_t invisible, translucent, variesX, variesY, solid;
  uint32_t solidColours[9];
  uint32_t paintFlags;
  uint32_t solidColour;
};

constexpr uint32_t WSKYN_GRID_ALL_CELLS = 0x1FF;

// Analyses each cell of the source rectangle of the image; an empty cell (a
// zero edge) is invisible and not solid.
WSKYN_GRID_ANALYSIS WSkyn_AnalyzeNineGrid(const CQzDib* image, const RECT& source, const WSKYN_3X3_DEF& grid);
// The grid of a skin's expand code (the centre in bits 0-3, then the left,
// top, right and bottom edges, four bits each) and edge widths in pixels.
WSKYN_3X3_DEF WSkyn_GridOfExpand(uint32_t expand, const RECT& edges);
