// How a strip repaints: band masks, the WM_PAINT body with its temporary
// bitmap, the whole-window off-screen bitmap and the grid lines.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Band mask bits of TrackView_Invalidate.
enum : uint32_t {
  kBandMarkerBars = 0x1,
  kBandPane5 = 0x2,
  kBandRuler = 0x4,
  kBandBusRows = 0x8,
  kBandTimeBoxes = 0x200,
  kBandToolbar = 0x400,
  kBandPane9 = 0x800,
  kBandTrackList = 0x1000,
  kBandVerticalBars = 0x2000,
  kBandHorizontalBar = 0x4000,
  kBandKeepEventArea = 0x8000,
  kBandUpdateNow = 0x100000,
  kBandsEverything = 0x7fff,
  kBandsRulerAndBars = kBandMarkerBars | kBandRuler,
};

constexpr int32_t kOffscreenWholeWindow = 5;

void TrackView_Invalidate(TrackViewContext* ctx, uint32_t mask);
void TrackView_InvalidateAll(TrackViewContext* ctx, int updateNow);
void TrackView_InvalidateTracks(TrackViewContext* ctx);
void TrackView_InvalidatePaneRect(TrackViewContext* ctx, int pane);
void TrackView_InvalidateEventArea(TrackViewContext* ctx);
// The events' content changed under the same layout (a take being recorded
// grew): the event area is painted again, past its offscreen copy.
void TrackView_RepaintEvents(TrackViewContext* ctx);
void TrackView_InvalidateTimeReadouts(TrackViewContext* ctx);

void TrackView_Paint(TrackViewContext* ctx, HDC dc, const RECT* update, int allowTemporaryBitmap);
void TrackView_PaintEventAreaFrame(TrackViewContext* ctx, HDC dc, const RECT* clip);
void TrackView_PaintPanes(TrackViewContext* ctx, HDC dc, const RECT* paintRect);

void TrackView_CreateOffscreen(TrackViewContext* ctx, int mode);
void TrackView_FreeOffscreenDC(TrackViewContext* ctx);
void TrackView_BeginOffscreenUpdate(TrackViewContext* ctx);
void TrackView_EndOffscreenUpdate(TrackViewContext* ctx);

// The grid that follows the ruler's ticks (grid setting 0): drawn by the
// strip's ruler when one is installed.
extern void (*TrackView_RulerGridPainter)(TrackViewContext* ctx, HDC dc, const RECT* rect);
void TrackView_PaintGridLines(TrackViewContext* ctx, HDC dc, const RECT* rect);
// Selects the pane cache out and deletes it.
void TrackView_FreePaneCache(TrackViewContext* ctx);
