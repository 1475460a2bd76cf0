// Track rows of a strip's event area: where each row lies, how a row splits
// into its lanes, the painters' own time-to-pixel conversions and the colour
// adjustments the event painters share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZTRACK;

// Track flags the row layout reads.
enum : uint32_t {
  kTrackFlagMinimized = 0x10000,
  kTrackFlagLayersExpanded = 0x40000,
  kTrackFlagKeyframesExpanded = 0x80000,
};

// Lanes of a row.
enum : int {
  kLaneUpper = 0,
  kLaneLower = 1,
  kLaneTransition = 2,
  kLaneKeyframes = 3,
};
constexpr int kLaneNone = -2;

// Where one track's row lies in the event area (client coordinates).
struct TrackRowLayout {
  RECT row;
  RECT groupHeader;
  RECT eventArea;
  RECT laneArea;  // top == bottom when the row has no lanes below its events
};

// Vertical units per track row of the default vertical model.
constexpr int32_t kRowUnits = 512;
// The smallest part of a row kept for its events when keyframe rows show.
constexpr int32_t kMinEventAreaHeight = 43;

// Vertical units of row `index` (kRowUnits unless the strip sizes its rows)
// and of the group header strip at its top.
int32_t TrackView_RowUnitsAt(const TrackViewContext* ctx, int index, int32_t* groupHeaderUnits = nullptr);
// Units above row `index`: the sum of the rows before it.
int64_t TrackView_RowTopUnits(const TrackViewContext* ctx, int index);
// The row holding the vertical position `units` (rows of no height are
// passed over); -1 above the first row, the track count past the last.
int TrackView_RowAtUnits(const TrackViewContext* ctx, int64_t units);
// Units of every row together.
int64_t TrackView_TotalRowUnits(const TrackViewContext* ctx);

// Pixel height of one row at the strip's vertical zoom (at least 1).
int32_t TrackView_RowPixelHeight(const TrackViewContext* ctx);
// Lays out row `index` of the track list; false when the strip has no event
// area height or the index lies outside the track list.
bool TrackView_LayoutTrackRow(const TrackViewContext* ctx, int index, TrackRowLayout* out);

// Lane split of a row of height `rowHeight` for a track with these flags and
// `keyframeRows` keyframe or envelope rows, each `uiRowHeight` high.
void Track_SplitRowHeightFor(uint32_t trackFlags, int keyframeRows, int uiRowHeight, int transitionFontHeight,
                             int rowHeight, int lane, int* offset, int* height);
void Track_SplitRowHeight(QZTRACK* track, int rowHeight, int lane, int* offset, int* height);
// The lane under y (from the row's top) of a row `rowHeight` high; kLaneNone
// when y lies in no lane.
int Track_PartAtYFor(uint32_t trackFlags, int keyframeRows, int uiRowHeight, int transitionFontHeight,
                     int rowHeight, int y, bool splitStrip);
bool Track_IsLayersExpanded(const QZTRACK* track);
bool Track_AreKeyframeRowsExpanded(const QZTRACK* track);
// The track's keyframe rows shown in its lanes, and the height of one.
int Track_KeyframeRowCount(QZTRACK* track);
int Track_KeyframeRowHeight(const QZTRACK* track);

int64_t Paint_XToTime(int x, const TrackViewContext* ctx);
int32_t Paint_TimeToX(int64_t time, const TrackViewContext* ctx);
int32_t Paint_TimeToXCeil(int64_t time, const TrackViewContext* ctx);

COLORREF ColorRef_ScaleSaturation(COLORREF colour, double factor);
COLORREF ColorRef_Lighten(COLORREF colour);
COLORREF ColorRef_Halve(COLORREF colour);
int Int64_Compare(int64_t a, int64_t b);
