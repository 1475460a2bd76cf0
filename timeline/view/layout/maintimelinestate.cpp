/*
 * Converts between client y pixels, vertical row units and track indices for the event area, and
 * finds the main timeline record behind a strip. A pixel is scaled into units by the strip's
 * extent over its height, and the row layout then names the row, so rows of different heights
 * work. Track lookups go through the track count, which is 0 when the context, project or list is
 * missing.
 */
#include "timeline/view/layout/maintimelinestate.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewpaint.h"

MainTimeline* MainTimeline_Current = nullptr;

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double x) { return static_cast<int64_t>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

}  // namespace

MainTimeline* MainTimeline_FromContext(const TrackViewContext* ctx) {
  if (!ctx || !ctx->owner) return nullptr;
  auto* timeline = static_cast<MainTimeline*>(ctx->owner);
  // A record counts only when it points back at this same strip.
  return timeline->ctx == ctx ? timeline : nullptr;
}

int TrackView_TrackCount(const TrackViewContext* ctx) {
  return ctx && ctx->project && ctx->project->tracks ? ctx->project->tracks->count : 0;
}

QZTRACK* TrackView_TrackAt(const TrackViewContext* ctx, int index) {
  if (index < 0 || index >= TrackView_TrackCount(ctx)) return nullptr;
  return *QzList_Item<QZTRACK*>(ctx->project->tracks, index);
}

int32_t TrackView_YToRowUnits(const TrackViewContext* ctx, int y) {
  if (ctx->height <= 0) return ctx->verticalPosition;
  const double u = static_cast<double>(y - ctx->panes[kPaneEventArea]->rect.top) * ctx->verticalExtent / ctx->height;
  return ctx->verticalPosition + static_cast<int32_t>(RoundHalfAway(u));
}

int32_t TrackView_RowUnitsToY(const TrackViewContext* ctx, int32_t units) {
  if (ctx->verticalExtent <= 0) return -1;
  const double y = static_cast<double>(units - ctx->verticalPosition) * ctx->height / ctx->verticalExtent;
  return ctx->panes[kPaneEventArea]->rect.top + static_cast<int32_t>(RoundHalfAway(y));
}

int TrackView_TrackIndexAtY(const TrackViewContext* ctx, int y) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return kTrackNone;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  if (y < area.rect.top) return kTrackAbove;
  if (y >= area.rect.top + area.height) return kTrackBelow;
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  // A move held to its row ignores the row under the pointer. The test stands after the two edge
  // checks, so a pointer outside the area still reports above or below.
  if (timeline && (timeline->move.bits & kMoveStayInRow) && timeline->move.count > 0) return timeline->move.grabbedRow;
  // Rows are kRowUnits high from the strip's vertical position.
  const int64_t units = static_cast<int64_t>(y - area.rect.top) * ctx->verticalExtent / std::max(ctx->height, 1) +
                        ctx->verticalPosition;
  // With an extent of 2000, a height of 500 and a position of 300, a pointer 100 pixels down
  // stands at 100 * 2000 / 500 + 300 = 700 units.
  const int64_t row = TrackView_RowAtUnits(ctx, units);
  if (units < 0 || row >= count) return kTrackNone;
  return static_cast<int>(row);
}

int TrackView_TrackIndexNearY(const TrackViewContext* ctx, int y) {
  const int count = TrackView_TrackCount(ctx);
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  // The y is not held to the pane here, so a pointer above or below it still maps to units.
  const int64_t units = static_cast<int64_t>(y - area.rect.top) * ctx->verticalExtent / std::max(ctx->height, 1) +
                        ctx->verticalPosition;
  const int64_t row = units < 0 ? -1 : TrackView_RowAtUnits(ctx, units);
  if (row < 0) return -1;
  if (row >= count) {
    // Past the last row: rows of the last row's height continue below it.
    const int64_t past = units - TrackView_TotalRowUnits(ctx);
    // With 3 tracks and a last row of 100 units, 250 units past the end give 3 + 2 = 5. The lower
    // bound of 1 prevents a division by zero and the cap keeps the result inside an int.
    return static_cast<int>(std::min<int64_t>(count + past / std::max(TrackView_RowUnitsAt(ctx, count - 1), 1),
                                              INT32_MAX / 2));
  }
  return static_cast<int>(row);
}

void MainTimeline_InvalidateEvents(TrackViewContext* ctx) {
  if (ctx && ctx->window) TrackView_Invalidate(ctx, 0);
}
