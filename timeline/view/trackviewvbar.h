// The strip's own vertical scroll and zoom bar of the track area (pane 3):
// it scrolls the rows, zooms the row height with two buttons and a slider
// and resizes the vertical extent by dragging the thumb's edges.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// A drag of 200 pixels upward covers the whole vertical zoom range.
constexpr int32_t kVBarSliderTravel = 200;

const TrackViewPaneHandlers* TrackView_VBarHandlers();

// The bus-row bar (pane 14): the same bar for the bus rows (pane 15) below
// the track area's bar in the same column. It begins with a divider band of
// this height, level with the bus rows' splitter; the band answers part 0xc
// and nothing reacts to it.
constexpr int kBusBarDividerHeight = 6;
const TrackViewPaneHandlers* TrackView_BusVBarHandlers();
// Runs after panes 3 and 15 are placed: takes the part of pane 3's column
// from the bus rows' top down (nothing while there are no bus rows).
void TrackView_BusVBarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);

// What the bus-row bar scrolls and zooms: the bus rows' own range. The bus
// rows install it; without it the bar has no range and takes no action.
struct TrackViewBusBarRange {
  int32_t position;   // the rows' scroll offset (pixels)
  int32_t extent;     // their visible height
  int32_t content;    // the scroll limit of the rows
  int32_t line;       // an arrow's step
  int32_t zoomLevel, zoomLimit;
};
struct TrackViewBusBarRows {
  void (*range)(const TrackViewContext* ctx, TrackViewBusBarRange* range);
  void (*setRange)(TrackViewContext* ctx, int32_t position, int32_t extent);
  BOOL (*scrollBy)(TrackViewContext* ctx, int32_t delta);
  // A vertical zoom step, or one of the strip's special zoom values.
  BOOL (*zoom)(TrackViewContext* ctx, int32_t step);
  void (*setZoomLevel)(TrackViewContext* ctx, int32_t level);
};
// Installs the bus rows' side (null takes it back).
void TrackView_InstallBusBarRows(const TrackViewBusBarRows* rows);
// The divider's height on this pane: kBusBarDividerHeight on the bus-row bar, else 0.
int TrackView_VBarDividerHeight(const TrackViewContext* ctx, const TrackViewPane* pane);

void TrackView_VBarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
void TrackView_VBarComputeParts(TrackViewContext* ctx, TrackViewPane* pane);
uint32_t TrackView_VBarPartAt(TrackViewContext* ctx, int y, const TrackViewPane* pane);
void TrackView_VBarComputeThumb(TrackViewContext* ctx, TrackViewPane* pane);
LRESULT TrackView_VBarMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                              LPARAM lparam);
// One host-timer tick of a held vertical bar part.
void TrackView_VBarRepeatTick(TrackViewContext* ctx);
void TrackView_VBarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
// a * b / c over 64 bits, halves away from zero; 0 for c == 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c);
