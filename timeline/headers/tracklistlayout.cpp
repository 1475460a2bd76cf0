/*
 * Maps between pixels, row units and track height levels, and keeps the vertical view in step with
 * the tracks' heights. Unless the vertical bar is flagged as fixed, a vertical zoom resizes tracks
 * instead of scaling the view: TrackList_ZoomView and TrackList_SetVerticalLevel go through
 * ApplyLevel, which changes heights and then calls TrackList_SetVerticalView to renew the page,
 * the first visible track and the bar's slider. The current level is not stored as a source of
 * truth but measured each time from the track at the top of the view. Rows of zero units are
 * hidden ones and are skipped wherever rows are counted.
 */
#include "timeline/headers/tracklistlayout.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr double kRoundDownNudge = 0.499999985;
constexpr uint32_t kRangeRecount = 4;
// Levels are track heights less the least height.
constexpr int32_t kLevelBase = kTrackMinRowHeight;
// The zoom box may miss a track's edge by this many pixels of the view.
constexpr int32_t kBandTolerance = 10;
constexpr int32_t kBandToleranceMax = 7;
constexpr int32_t kSecondLevelMaximum = 24;
// The extent of a timeline without tracks: the main timeline's first view.
constexpr int64_t kLeastExtent = 20LL * 10000000;
constexpr uint32_t kChangeRowHeights = 0x1000000;

int Count(const TrackViewContext* ctx) { return TrackView_TrackCount(ctx); }

// The vertical bar's pane must exist, as it is read without a check.
bool FixedVertical(const TrackViewContext* ctx) {
  return (ctx->panes[kPaneVerticalBar]->flags & kPaneFlagFixedVertical) != 0;
}

// The view's pixels of one stored pixel of a track height.
double Zoom(const TrackViewContext* ctx) {
  if (ctx->verticalExtent <= 0 || ctx->height <= 0) return 1.0;
  // Comes to about 1 when the extent equals TrackList_PageUnits, and to 2 when the view shows half
  // of that.
  return static_cast<double>(ctx->height) * kRowUnits / (static_cast<double>(kReferenceRowHeight) * ctx->verticalExtent);
}

// With 600 pixels showing 1200 units, 7 pixels are 14 units. A view without height returns the
// pixels unchanged, which avoids a division by zero.
int32_t PixelsToUnits(const TrackViewContext* ctx, int32_t pixels) {
  if (ctx->height <= 0) return pixels;
  return static_cast<int32_t>(std::lround(static_cast<double>(pixels) * ctx->verticalExtent / ctx->height));
}

void Relayout(TrackViewContext* ctx) {
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  // The rows have moved, so what was found under the mouse before no longer holds.
  ctx->interaction |= kInteractHitStale;
  if (QZPROJECT* project = ctx->project) Project_SetChanged(project, kChangeRowHeights);
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}

// Every track minimised, as minimising all tracks does.
void MinimizeAll(TrackViewContext* ctx) {
  if (!TrackView_AreAllTracksMinimized(ctx)) TrackView_SetAllTracksMinimized(ctx, TRUE);
}

// The tracks a change of level resizes: the selected ones, or every track
// when none is selected.
void ResizeBy(TrackViewContext* ctx, int32_t delta) {
  bool anySelected = false;
  for (int i = 0; i < Count(ctx); ++i) anySelected |= (TrackView_TrackAt(ctx, i)->flags & QZTRACK_F_SELECTED) != 0;
  // Ends the maximized state before any height is read or changed.
  TrackHeight_SetMaximized(ctx, false);
  for (int i = 0; i < Count(ctx); ++i) {
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (anySelected && !(track->flags & QZTRACK_F_SELECTED)) continue;
    // Tracks hidden in a collapsed group keep their heights even when they are selected.
    if (TrackGroup_IsCollapsedMember(ctx->project, i)) continue;
    // A minimised track grows from the least height it shows, not from its stored one, so a delta
    // of 10 gives kTrackMinRowHeight + 10.
    const int32_t height = (track->flags & kTrackFlagMinimized) ? kTrackMinRowHeight : track->height;
    // Each track is limited on its own, so differences in height last until a track reaches a
    // limit.
    track->height = std::clamp(height + delta, kTrackMinRowHeight, kTrackMaxRowHeight);
    track->flags &= ~(kTrackFlagMinimized | kTrackFlagMinimizedSaved);
  }
  Relayout(ctx);
}

// Returns 1 when the level changed. Level 0 and the preset have their own calls; other levels
// become a difference added to each resized track, so going from 40 to 55 makes them 15 higher.
int ApplyLevel(TrackViewContext* ctx, int32_t level) {
  const TrackListLevels levels = TrackList_VerticalLevels(ctx);
  level = std::clamp(level, 0, std::max(levels.maximum, 0));
  if (level == levels.current) return 0;
  if (level == 0) MinimizeAll(ctx);
  else if (level == levels.preset) TrackView_ChangeTrackHeight(ctx, 0, FALSE);
  else ResizeBy(ctx, level - levels.current);
  // Comes after the resize, because the range and the slider are worked out from the new heights.
  TrackList_SetVerticalView(ctx, ctx->verticalPosition, ctx->verticalExtent, kRangeRecount);
  return 1;
}

}  // namespace

// The two constants add up to a nudge of 0.000000015, so 2.99999999 gives 3 while 2.9 gives 2: a
// value just short of a whole number through rounding error is not cut down by one.
int64_t Math_RoundDown(double x) { return static_cast<int64_t>(std::floor(x - kRoundDownNudge + 0.5)); }

void TrackView_UpdateProjectExtent(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->trackCount = Count(ctx);
  int64_t extent = TrackView_GetTimelineLengthOf(ctx);
  if (ctx->trackCount == 0) extent = kLeastExtent;
  const int64_t length = ctx->project ? Project_GetLength(ctx->project) : extent;
  // With tracks present the extent starts from the present length, so it can grow here but not
  // shrink.
  extent = std::max(extent, length);
  if (extent != TrackView_GetTimelineLengthOf(ctx)) TrackView_SetTimelineLength(ctx, extent);
  // Set again even when the length stayed the same, since the number of tracks may have changed.
  TrackView_SetVerticalRangeOrHost(ctx, ctx->verticalPosition, ctx->verticalExtent, kRangeRecount);
}

// The offset goes in as the wanted position and comes out as the top of the row found. With rows
// of 100, 0 and 50 units, 120 returns index 2, offset 100 and height 50. Past the end the last
// visible row is returned, and a null offset asks for the first.
int TrackList_TrackAtOffset(const TrackViewContext* ctx, int32_t* offset, int32_t* height) {
  const int count = Count(ctx);
  const int64_t wanted = offset ? *offset : 0;
  int64_t top = 0;
  int found = 0;
  int32_t units = 0;
  if (count == 0) {
    if (offset) *offset = 0;
    if (height) *height = 0;
    return 0;
  }
  int64_t foundTop = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t u = TrackView_RowUnitsAt(ctx, i);
    if (u <= 0) continue;
    found = i;
    units = u;
    foundTop = top;
    // An offset exactly on a border belongs to the lower row.
    if (top + u > wanted) break;
    top += u;
  }
  if (offset) *offset = static_cast<int32_t>(std::min<int64_t>(foundTop, INT32_MAX));
  if (height) *height = units;
  return found;
}

int32_t TrackList_TrackOffset(const TrackViewContext* ctx, int index, int32_t* height) {
  if (height) *height = index >= 0 && index < Count(ctx) ? TrackView_RowUnitsAt(ctx, index) : 0;
  // An index equal to the count is let through and asks for the position after the last row. The
  // 64-bit sum is limited to fit the result.
  return static_cast<int32_t>(std::min<int64_t>(TrackView_RowTopUnits(ctx, std::clamp(index, 0, Count(ctx))), INT32_MAX));
}

int32_t TrackList_PageUnits(const TrackViewContext* ctx) {
  if (!ctx || ctx->height <= 0) return 0;
  // Half the divisor is added so that the division rounds to nearest, and the product is formed in
  // 64 bits so it cannot overflow.
  return static_cast<int32_t>((static_cast<int64_t>(ctx->height) * kRowUnits + kReferenceRowHeight / 2) /
                              kReferenceRowHeight);
}

void TrackList_SetVerticalView(TrackViewContext* ctx, int32_t origin, int32_t visible, uint32_t flags) {
  if (!ctx) return;
  // The rows show at their own heights: the page is always the event area's
  // height, and zooming vertically changes the tracks' heights instead.
  if (!FixedVertical(ctx) && ctx->height > 0) {
    // Replaces the caller's value; the visible argument counts only for a fixed view or one
    // without height yet.
    visible = TrackList_PageUnits(ctx);
    flags |= kRangeRecount;
  }
  TrackView_SetVerticalRange(ctx, std::max(origin, 0), std::max(visible, 0), flags);
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  // Read back from the context rather than from origin, so the first visible track matches the
  // position actually in force.
  int32_t offset = ctx->verticalPosition;
  state->firstVisible = Count(ctx) > 0 ? TrackList_TrackAtOffset(ctx, &offset, nullptr) : -1;
  state->flags |= kListRelayout;
  // The vertical bar's zoom slider shows the level of the track heights.
  if (!FixedVertical(ctx)) {
    const TrackListLevels levels = TrackList_VerticalLevels(ctx);
    TrackViewVerticalData& bar = ctx->panes[kPaneVerticalBar]->data.vertical;
    bar.zoomLimit = levels.maximum;
    bar.defaultZoom = levels.preset;
    bar.zoomLevel = levels.current;
  }
}

// Because current is measured on the first visible track, scrolling alone can change it when
// heights differ.
TrackListLevels TrackList_VerticalLevels(const TrackViewContext* ctx) {
  TrackListLevels levels{0, 0, 0};
  if (!ctx) return levels;
  // Kept at 0 or more, as the clamps below need an upper bound not under their lower one.
  levels.maximum = std::max(TrackHeight_VisibleHeight(ctx) - kLevelBase, 0);
  levels.preset = std::clamp(g_appPrefs.defaultAudioTrackHeight - kLevelBase, 0, levels.maximum);
  if (Count(ctx) > 0) {
    int32_t offset = ctx->verticalPosition;
    const int first = TrackList_TrackAtOffset(ctx, &offset, nullptr);
    int32_t height = TrackView_TrackRowHeight(first, ctx);
    // A group header's row is higher by the group's own strip, which is taken off so that equal
    // track heights give equal levels.
    if (TrackGroup_IsHeader(ctx->project, first)) height -= TrackHeight_GroupHeaderHeight(ctx);
    levels.current = std::clamp(height - kLevelBase, 0, levels.maximum);
  }
  return levels;
}

// A positive vertical step lowers the level: from 30, a step of 5 gives 25 and -5 gives 35. The
// special zoom values are tested first, so they are not taken as steps. The result is nonzero when
// either direction changed.
int TrackList_ZoomView(TrackViewContext* ctx, int horizontal, int vertical) {
  if (!ctx) return 0;
  int changed = horizontal != 0 ? TrackView_Zoom(ctx, horizontal, 0) : 0;
  if (vertical == 0) return changed;
  const TrackListLevels levels = TrackList_VerticalLevels(ctx);
  int32_t level;
  if (vertical == kZoomFullyOut) level = 0;
  else if (vertical == kZoomFullyIn) level = levels.maximum;
  else if (vertical == kZoomDefault) level = levels.preset;
  else level = static_cast<int32_t>(std::clamp<int64_t>(int64_t(levels.current) - vertical, 0, levels.maximum));
  // A fixed view passes the step on as it came; the level worked out above is not used.
  if (FixedVertical(ctx)) return TrackView_Zoom(ctx, 0, vertical) | changed;
  return ApplyLevel(ctx, level) | changed;
}

int TrackList_SetVerticalLevel(TrackViewContext* ctx, int32_t level) {
  if (!ctx) return 0;
  if (FixedVertical(ctx)) {
    TrackViewVerticalData& bar = ctx->panes[kPaneVerticalBar]->data.vertical;
    if (bar.zoomLevel == level) return 0;
    // Here the level is only a number kept in the bar, stored as given, and no track height
    // changes.
    bar.zoomLevel = level;
    TrackView_Invalidate(ctx, kBandsEverything | kBandUpdateNow);
    return 1;
  }
  return ApplyLevel(ctx, level);
}

int TrackList_StepSecondLevel(TrackViewContext* ctx, int step) {
  if (!ctx || step == 0) return 0;
  int32_t level;
  // This level's default is its lowest value, so both requests end at 0.
  if (step == kZoomDefault || step == kZoomFullyOut) level = 0;
  else if (step == kZoomFullyIn) level = kSecondLevelMaximum;
  else level = static_cast<int32_t>(std::clamp<int64_t>(int64_t(ctx->secondVerticalLevel) - step, 0, kSecondLevelMaximum));
  if (level == ctx->secondVerticalLevel) return 0;
  ctx->secondVerticalLevel = level;
  ctx->cacheDirty = 1;  // the waveforms change height
  TrackView_Invalidate(ctx, kBandsEverything);
  return 1;
}

// Top and height are in row units, the same as the offsets of TrackList_TrackAtOffset.
void TrackList_FitTracksToBand(TrackViewContext* ctx, int32_t top, int32_t height) {
  const int count = Count(ctx);
  if (!ctx || count == 0 || height < 0) return;
  // The tolerance shrinks with the zoom and is capped in pixels before it becomes units: zoom 1
  // gives 10, cut to 7, and zoom 0.5 gives 5.
  const int32_t tolerance =
      PixelsToUnits(ctx, std::min(static_cast<int32_t>(std::lround(kBandTolerance * Zoom(ctx))), kBandToleranceMax));
  // The first track reaching past the band's top by more than the tolerance
  // starts it (a box starting just above a track's top does not take the
  // track above); the tracks after it count while the band covers them.
  int first = -1, counted = 0;
  int64_t rowTop = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t units = TrackView_RowUnitsAt(ctx, i);
    if (units <= 0) continue;
    const int64_t bottom = rowTop + units;
    if (first < 0) {
      // With rows of 100, a tolerance of 10 and a band from 95 to 305, row 0 ends at 100, not past
      // 105, so row 1 is first. Row 2 ends at 300, within 315, and counts; row 3 ends at 400 and
      // stops the search.
      if (bottom > int64_t(top) + tolerance) {
        first = i;
        counted = 1;
      }
    } else if (bottom <= int64_t(top) + height + tolerance) {
      ++counted;
    } else {
      break;
    }
    rowTop = bottom;
  }
  // The band lies below the last row, so nothing changes.
  if (first < 0) return;
  if (counted == 1) {
    // One track alone is maximized instead of resized. When a track is maximized already, a toggle
    // would end that state, so the view only moves to the track.
    if (!TrackView_IsTrackMaximized(ctx)) {
      TrackView_ToggleTrackMaximized(ctx, first);
    } else {
      TrackList_ScrollTrackIntoView(ctx, first);
    }
    return;
  }
  TrackHeight_SetMaximized(ctx, false);
  // At least two tracks are counted here. Three tracks in a visible height of 400 get 133 each.
  const int32_t share = std::min(TrackHeight_VisibleHeight(ctx) / counted, kTrackMaxRowHeight);
  for (int i = first, left = counted; i < count && left > 0; ++i) {
    // Hidden rows are passed over without using up the count, matching the search above.
    if (TrackView_RowUnitsAt(ctx, i) <= 0) continue;
    --left;
    QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (share < kTrackMinRowHeight) {
      // Too little room for the least height: the track is minimised and keeps its stored height.
      track->flags |= kTrackFlagMinimized;
    } else {
      track->height = share;
      track->flags &= ~(kTrackFlagMinimized | kTrackFlagMinimizedSaved);
    }
  }
  Relayout(ctx);
  // The first track's top is measured only now, with the maximized state ended and the new heights
  // set.
  TrackList_SetVerticalView(ctx, TrackList_TrackOffset(ctx, first, nullptr), ctx->verticalExtent, kRangeRecount);
}

void TrackList_ScrollTrackIntoView(TrackViewContext* ctx, int index, BOOL onlyWhenIdle) {
  if (!ctx || (onlyWhenIdle && ctx->dragMode != 0)) return;
  const int count = Count(ctx);
  if (count == 0) return;
  // An index of -1 means the last track; others outside the list do nothing.
  if (index == -1) index = count - 1;
  if (index < 0 || index >= count) return;
  int32_t height = 0;
  const int32_t top = TrackList_TrackOffset(ctx, index, &height);
  int32_t position = ctx->verticalPosition;
  if (TrackView_IsTrackMaximized(ctx)) {
    // One track fills the view: the track becomes the one shown.
    position = top;
  } else if (top < position || height > ctx->verticalExtent) {
    // A row higher than the view also aligns at its top, as its bottom could not show together
    // with it.
    position = top;
  } else if (int64_t(top) + height > int64_t(position) + ctx->verticalExtent) {
    // Moves just far enough to show the row's bottom: in a view of 300 at position 0, a row at 280
    // with height 50 gives 30.
    position = top + height - ctx->verticalExtent;
  }
  if (position == ctx->verticalPosition) return;
  // No recount is asked for, since only the position moves and the heights stay.
  TrackView_SetVerticalRangeOrHost(ctx, std::max(position, 0), ctx->verticalExtent, 0);
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
}
