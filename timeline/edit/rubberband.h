// The rubber band of the selection and zoom tools: a dotted rectangle drawn
// with an XOR pen straight onto the strip window (outside the strip's
// off-screen painting), kept on screen across repaints and removed when the
// drag ends; and the cursors and tool-change reaction of the two tools.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;

// Flag bits of the band record.
enum : uint32_t {
  kBandActive = 0x1,  // a band drag runs and the pen exists
  kBandShown = 0x2,   // the rectangle is on the screen
};

// Shapes of the band: a box, a time range over every track, or tracks over all time.
enum : int32_t { kBandBox = 0, kBandTimeOnly = 1, kBandTracksOnly = 2, kBandShapeCount = 3 };

// Kernel cursor ids of the two tools.
constexpr int kCursorSelectionTool = 104;
constexpr int kCursorZoomTool = 2;

// The colour of the band pen: a COLORREF, or a skin colour index with
// kBandColourIsSkinIndex set; with kBandXorContrast the colour is first
// XOR-ed with the face colour, so the band shows in it over the plain face.
constexpr uint32_t kBandColourIsSkinIndex = 0x4000000;
constexpr int kBandXorContrast = 1;
struct RubberBandColours {
  uint32_t colour;
  int32_t mode;
};
extern RubberBandColours g_rubberBandColours;

// The band record of the main timeline's strip (null for any other strip).
RubberBandState* RubberBand_Of(TrackViewContext* ctx);

// The band pen's colour after the skin index and the XOR contrast are resolved.
COLORREF RubberBand_PenColour();
// Draws the rectangle once with the XOR pen; a second call removes it.
void RubberBand_Draw(HDC dc, TrackViewContext* ctx);
// The event area's paint hook: draws the band again after a repaint wiped it.
void RubberBand_OnPaint(TrackViewContext* ctx, HDC dc, BOOL afterRepaint);
// Removes a shown band from the screen, deletes the pen, clears the active bit.
void RubberBand_End(TrackViewContext* ctx);
// Frees what a band holds when the strip goes (the pen and the saved selection).
void RubberBand_Release(RubberBandState* band);

LPCWSTR SelectionTool_GetCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
LPCWSTR ZoomTool_GetCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
// The system cursor standing in for a kernel cursor id of the tools.
LPCWSTR RubberBand_ToolCursor(int kernelCursorId);
void ZoomTool_OnToolChange(TrackViewContext* ctx, TrackViewPane* pane, int phase, int tool);
