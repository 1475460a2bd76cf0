/*
 * Turns the change bits of one refresh into model updates and pane repaints for one strip.
 * TrackView_OnRefresh tests the bit groups in a fixed order; the groups overlap and none ends the
 * pass, so one bit can run several steps. Steps that recompute something come before the repaints
 * that show it, and some return bits that drive the next round. Row-level repaints go through
 * TrackView_RepaintChangedRows, which falls back to the whole strip whenever the masks hold more
 * than it can narrow down.
 */
#include "timeline/edit/mainrefresh.h"

#include <algorithm>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// Bits of the project word.
constexpr uint32_t kM0NextRound = 0x10000;
constexpr uint32_t kM0RecordMeters = 0x4;
constexpr uint32_t kM0Extent = 0x10;
constexpr uint32_t kM0EventArea = 0x40;
constexpr uint32_t kM0TimeFormat = 0x80;
constexpr uint32_t kM0Markers = 0x100000;
constexpr uint32_t kM0Bars = 0x200;
constexpr uint32_t kM0Bands511 = 0x1;
constexpr uint32_t kM0TrackList = QZCHANGE_TRACK_LIST | QZCHANGE_TRACK_REMOVED;
// Bits of the user-interface word.
constexpr uint32_t kM2AllBands = 0xC000;
// Shares 0x8000 with kM2AllBands and 0x44 with kM2EventArea, so an event-area change first syncs
// the selected events and then repaints them.
constexpr uint32_t kM2SelectionList = 0x8000 | 0x44;
constexpr uint32_t kM2Length = 0x10400;
constexpr uint32_t kM2LengthAllTracks = 0x400;
constexpr uint32_t kM2TrackList = 0x1440000;
constexpr uint32_t kM2ScrollExtent = 0x1640000;
constexpr uint32_t kM2EventArea = 0x44;
constexpr uint32_t kM2ChangedRows = 0x88;
constexpr uint32_t kM2Rulers = 0x100;
constexpr uint32_t kM2TrackListRelayout = 0x11C02800;
constexpr uint32_t kM2Bands511 = 0x80000;
// This bit is also part of kM2Length, so a round that returns it makes the next one update the
// project length. That step returns nothing itself, which ends the chain.
constexpr uint32_t kM2FollowUp = 0x10000;
constexpr uint32_t kM2NextRound = 0x40000;
// Bits a meter-only or drag-only refresh may carry.
constexpr uint32_t kMeterOnlyMask0 = 0x4 | 0x80 | 0x800 | 0x10000 | 0x40000 | 0x100000;
// Holds 0x10000, the follow-up bit, so a leftover from the previous round does not turn a meter
// update into a whole-strip repaint.
constexpr uint32_t kMeterOnlyMask2 = 0x8 | 0x80 | 0x2000 | 0x10000 | 0x200000 | 0x4000000;
constexpr uint32_t kDragOnlyMask2 = 0x20 | 0x80;
constexpr uint32_t kBands511 = 511;
constexpr uint32_t kBandsMarkersAndKeep = kBandMarkerBars | kBandKeepEventArea;
constexpr uint32_t kBandsBars = kBandTimeBoxes | kBandToolbar | kBandKeepEventArea;
constexpr uint32_t kTrackFlagTouchedByDrag = 0x100000;

}  // namespace

int64_t TrackView_TimelineLength(const TrackViewContext* ctx) {
  return ctx ? ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength : 0;
}

namespace {

// Invalidates whole rows, not clipped to the event area, but skips those entirely outside its
// vertical span. With the area from 100 to 400, a row at 60 to 100 or at 400 to 460 is skipped,
// while one at 390 to 450 is invalidated.
void InvalidateRows(TrackViewContext* ctx, uint32_t trackFlag) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int bottom = area.rect.top + area.height;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    const QZTRACK* track = TrackView_TrackAt(ctx, i);
    if (!(track->flags & trackFlag)) continue;
    TrackRowLayout layout{};
    if (!TrackView_LayoutTrackRow(ctx, i, &layout) || layout.row.top >= bottom) continue;
    if (layout.row.bottom <= area.rect.top) continue;
    InvalidateRect(ctx->window, &layout.row, FALSE);
  }
}

// The scroll extent covers the project in whole visible durations and never shrinks.
void RecomputeExtent(TrackViewContext* ctx) {
  // The duration check also guards the division below.
  if (!ctx->project || ctx->visibleDuration <= 0) return;
  const int64_t length = Project_GetLength(ctx->project);
  // The added one leaves room past the end even on an exact multiple: with 20 s visible, a 45 s
  // project gives 60 s, and so does a 40 s one.
  const int64_t whole = (length / ctx->visibleDuration + 1) * ctx->visibleDuration;
  if (whole > TrackView_TimelineLength(ctx)) {
    TrackView_SetTimelineLength(ctx, whole);
    TrackView_Invalidate(ctx, kBandHorizontalBar | kBandVerticalBars | kBandKeepEventArea);
  }
}

}  // namespace

// A narrow repaint is chosen only when no bit falls outside its mask. For example, mask0 0x4 with
// mask2 0x80 repaints the armed rows, mask2 0x80 alone takes the drag branch, and mask2 0x8 alone
// repaints everything. During a drag the armed-rows shortcut is skipped.
void TrackView_RepaintChangedRows(TrackViewContext* ctx, const TimelineRefreshMasks& m) {
  if (!ctx || !ctx->window) return;
  const bool dragging = ctx->dragMode != 0;
  if (!dragging && (m.mask0 & kM0RecordMeters) && !(m.mask0 & ~kMeterOnlyMask0) && !(m.mask2 & ~kMeterOnlyMask2)) {
    InvalidateRows(ctx, kTrackFlagArmed);
    return;
  }
  if ((m.mask2 & kDragOnlyMask2) && !(m.mask2 & ~kDragOnlyMask2) && !(m.mask0 & ~kMeterOnlyMask0 & ~kM0RecordMeters)) {
    InvalidateRows(ctx, kTrackFlagTouchedByDrag);
    return;
  }
  TrackView_Invalidate(ctx, kBandsEverything);
}

uint32_t TrackView_OnRefresh(TrackViewContext* ctx, const TimelineRefreshMasks& m) {
  if (!ctx) return 0;
  uint32_t next = 0;
  if (m.mask0 & kM0NextRound) next |= kM2NextRound;
  if (m.mask2 & kM2AllBands) {
    TrackView_Invalidate(ctx, TrackView_TrackCount(ctx) > 0 ? kBandsEverything : 0x11FF);
    next |= kM2FollowUp;
  }
  if (m.mask2 & kM2SelectionList) {
    TrackView_SyncSelectedEvents(ctx);
    next |= kM2FollowUp;
  }
  // Runs ahead of the scroll extent step, which reads the project length. Only 0x400 passes TRUE;
  // the follow-up bit alone passes FALSE.
  if ((m.mask2 & kM2Length) && ctx->project) {
    Project_UpdateLength(ctx->project, (m.mask2 & kM2LengthAllTracks) ? TRUE : FALSE, FALSE);
    TrackView_InvalidateHitTest(ctx);
  }
  // The frame grid follows the project's frame rate: a new video format
  // (Project Properties) moves it as a new time format does.
  if (m.mask0 & (kM0TimeFormat | QZCHANGE_VIDEO_FORMAT)) {
    MainTimeline_ApplyGridSettings(ctx);
    TrackView_RelayoutPanes(ctx);
  }
  if (m.mask1 & 0x1) {
    TrackView_InvalidateHitTest(ctx);
    TrackView_Invalidate(ctx, kBandTrackList | kBandKeepEventArea);
  }
  if (m.mask2 & kM2TrackList) TrackView_Invalidate(ctx, kBandTrackList | kBandKeepEventArea);
  if (m.mask2 & kM2ScrollExtent) {
    RecomputeExtent(ctx);
    next |= kM2FollowUp;
  }
  if ((m.mask2 & kM2EventArea) || (m.mask0 & kM0EventArea)) {
    MainTimeline_InvalidateEvents(ctx);
    next |= kM2FollowUp;
  }
  if ((m.mask2 & kM2ChangedRows) || (m.mask0 & kM0RecordMeters)) {
    TrackView_RepaintChangedRows(ctx, m);
    next |= kM2FollowUp;
  }
  if ((m.mask2 & kM2Rulers) || (m.mask0 & kM0Extent)) {
    TrackView_Invalidate(ctx, kBandMarkerBars | kBandRuler | kBandKeepEventArea);
    TrackView_RelayoutPanes(ctx);
  }
  if (m.mask0 & kM0Markers) TrackView_Invalidate(ctx, kBandsMarkersAndKeep);
  if (m.mask0 & kM0Bars) TrackView_Invalidate(ctx, kBandsBars);
  // A time format change has already renewed the grid above; here it also repaints the track list.
  if ((m.mask2 & kM2TrackListRelayout) || (m.mask0 & kM0TimeFormat)) {
    TrackView_InvalidateHitTest(ctx);
    TrackView_Invalidate(ctx, kBandTrackList | kBandKeepEventArea);
  }
  if ((m.mask0 & kM0Bands511) || (m.mask2 & kM2Bands511)) TrackView_Invalidate(ctx, kBands511);
  // Tracks came or went: the rows are laid out again (they are laid out on a
  // size change, and the first media of a new project come before any).
  if (m.mask0 & kM0TrackList) {
    TrackView_UpdateProjectExtent(ctx);
    TrackView_RelayoutPanes(ctx);
  }
  return next;
}
