// The strip's own horizontal scroll and zoom bar (pane 2): it scrolls and
// zooms the visible time range. Parts are laid out by the panes' Layout, hit by x or y, and driven by
// the mouse messages the strip routes to the pane.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

// Part codes (low word of a bar's hit code).
enum : uint32_t {
  kBarNone = 0,
  kBarArrowBack = 1,
  kBarPageBack = 2,
  kBarPageForward = 3,
  kBarArrowForward = 4,
  kBarZoomIn = 5,
  kBarZoomSlider = 6,
  kBarZoomOut = 7,
  kBarCorner = 8,
  kBarThumbStartEdge = 9,
  kBarThumbBody = 0xa,
  kBarThumbEndEdge = 0xb,
  kBarMarkerBox = 0xc,
  kBarSecondBox = 0xd,
};

// Bar pane flags.
enum : uint32_t {
  kBarFlagCornerKindMask = 0x7,
  kBarFlagNoZoom = 0x20,
  kBarFlagZoomByLevel = 0x40,
  kBarFlagNoEdgeZones = 0x80,
  kBarFlagMarkerBox = 0x1000,
  kBarFlagSecondBox = 0x2000,
};

// Corner kinds (the low bits of the flags): a plain button, the zoom-tool
// button (magnifier glyph), a button with the fit glyph; any other kind
// shows no button.
enum : uint32_t {
  kBarCornerPlain = 1,
  kBarCornerZoomTool = 3,
  kBarCornerFit = 4,
};

// State bits of a bar interaction.
enum : uint32_t {
  kStateBarFinalRangeDue = 0x100000,
  kStateBarHoldsMouse = 0x200000,
};

// The thumb keeps at least this many pixels.
constexpr int32_t kBarMinThumb = 22;
// A drag of 100 pixels covers the whole horizontal zoom range.
constexpr int32_t kHBarSliderTravel = 100;
// The drag mode while a bar holds the mouse.
constexpr int32_t kDragModeBar = 3;

const TrackViewPaneHandlers* TrackView_HBarHandlers();

void TrackView_HBarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
uint32_t TrackView_HBarPartAt(TrackViewContext* ctx, int x);
int64_t TrackView_HBarTimeToX(int64_t time, const TrackViewContext* ctx);
int64_t TrackView_HBarXToTime(const TrackViewContext* ctx, int64_t dx);
// Recomputes the thumb from the visible range (paint does it too).
void TrackView_HBarComputeThumb(TrackViewContext* ctx);
LRESULT TrackView_HBarMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                              LPARAM lparam);

int TrackView_RequestZoom(TrackViewContext* ctx, int horizontal, int vertical);
void TrackView_BarRepeatTick(TrackViewContext* ctx);
LPCWSTR TrackView_BarGetCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);

// Drawing of the horizontal bar in the style of the moment.
void TrackView_HBarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);

// Tooltip strings of the bar parts.
constexpr UINT kIdsTipZoomInTime = 16783;
constexpr UINT kIdsTipTimeZoom = 18412;
constexpr UINT kIdsTipZoomOutTime = 16782;
constexpr UINT kIdsTipZoomTool = 16803;
constexpr UINT kIdsTipZoomInHeight = 16799;
constexpr UINT kIdsTipHeightZoom = 18413;
constexpr UINT kIdsTipZoomOutHeight = 16798;
constexpr UINT kIdsTipMarkerTool = 17861;
