// The strip's own vertical scroll and zoom bar of the track area (pane 3):
// it scrolls the rows, zooms the row height with two buttons and a slider
// and resizes the vertical extent by dragging the thumb's edges.
#pragma once

#include <cstdint>

#include "timeline/view/trackviewtypes.h"

// A drag of 200 pixels upward covers the whole vertical zoom range.
constexpr int32_t kVBarSliderTravel = 200;

const TrackViewPaneHandlers* TrackView_VBarHandlers();

// The bus-row bar (pane 14) begins with a divider band of this height between
// the track area above and the bus rows; the band answers part 0xc and
// nothing reacts to it.
constexpr int kBusBarDividerHeight = 6;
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
