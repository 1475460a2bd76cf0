/*
 * Places a dropped plan of media items on tracks that are yet to be made, inserts those tracks and
 * measures the outline drawn for the drop. The layout writes the plan's topRow and the items'
 * starts and rows; the insertion and the outline read them back, so the layout has to run first.
 * Rows are project track indexes, and they assume that the new tracks go in at topRow and push the
 * existing ones down.
 */
#include "timeline/edit/droptop.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

// The outline of a drop above the tracks runs this many pixels below the area's top.
constexpr int kTopFeedbackHeight = 8;

int TrackTypeOf(const DropItem& item) { return item.streamType == kMediaStreamVideo ? QZTRACK_VIDEO : QZTRACK_AUDIO; }

// Video before audio, as the tracks are stacked.
int SlotOf(const DropItem& item) { return item.streamType == kMediaStreamVideo ? 0 : 1; }

// The first row visible at the event area's top; 0 without tracks.
int FirstVisibleRow(MainTimeline* timeline) {
  TrackViewContext* ctx = timeline->ctx;
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return 0;
  const int row = TrackView_TrackIndexNearY(ctx, ctx->panes[kPaneEventArea]->rect.top + 1);
  // The track count itself is a valid answer, because a new track can also be inserted after the
  // last one.
  return std::clamp(row, 0, count);
}

// Every file after the one before it, frame aligned, less the automatic overlap.
void SequenceInTime(MainTimeline* timeline, DropPlan* plan) {
  // With the overlap on, a file of length 1000 at 0 and an overlap of 200 put the next file at
  // 800, rounded up to a frame.
  const int64_t overlap = g_appPrefs.editing.overlapAddedMedia ? g_appPrefs.transitions.defaultSize : 0;
  int64_t at = std::max<int64_t>(plan->startTime, 0);
  for (int file = 0; file < plan->fileCount; ++file) {
    int64_t longest = 0;
    bool any = false;
    for (int i = 0; i < plan->count; ++i) {
      DropItem& item = plan->items[i];
      if (item.fileIndex != file) continue;
      // The streams of one file share its start, and the longest of them decides where the next
      // file begins.
      item.start = at;
      longest = std::max(longest, item.length);
      any = true;
    }
    // A file number without items leaves no gap. The lower bound of 0 catches an overlap longer
    // than the file.
    if (any) at = std::max<int64_t>(TrackView_QuantizeToFrameCeil(timeline->ctx, at + longest - overlap), 0);
  }
}

// One row per stream kind and rank: video first, its later streams above its
// first, then audio in rank order.
bool BeforeInStack(const DropItem& a, const DropItem& b) {
  if (SlotOf(a) != SlotOf(b)) return SlotOf(a) < SlotOf(b);
  // Video ranks 0 and 1 with audio ranks 0 and 1 stack as video 1, video 0, audio 0, audio 1.
  return SlotOf(a) == 0 ? a.ordinal > b.ordinal : a.ordinal < b.ordinal;
}

bool BySlot(const DropItem& a, const DropItem& b) { return SlotOf(a) < SlotOf(b); }

bool SameRowKind(const DropItem& a, const DropItem& b, bool byRank) {
  return SlotOf(a) == SlotOf(b) && (!byRank || a.ordinal == b.ordinal);
}

// Keeps one sample item for each distinct row kind, sorts the samples, and uses a sample's index
// as the row offset. Without byRank at most two rows result, one for video and one for audio.
void PlanSharedRows(DropPlan* plan, int top, bool byRank) {
  std::vector<DropItem> kinds;
  for (int i = 0; i < plan->count; ++i) {
    const DropItem& item = plan->items[i];
    if (std::none_of(kinds.begin(), kinds.end(), [&](const DropItem& k) { return SameRowKind(k, item, byRank); }))
      kinds.push_back(item);
  }
  std::stable_sort(kinds.begin(), kinds.end(), byRank ? BeforeInStack : BySlot);
  for (int i = 0; i < plan->count; ++i)
    for (size_t k = 0; k < kinds.size(); ++k)
      if (SameRowKind(kinds[k], plan->items[i], byRank)) plan->items[i].row = top + static_cast<int>(k);
}

}  // namespace

bool TrackView_DropPaneIsAboveTracks(int pane) {
  return pane == kPaneMarkerBar || pane == kPaneRuler || pane == kPaneCommandBar || pane == kPaneKeyframeMarkers ||
         pane == kPaneCdBar;
}

int TrackView_DropLayoutAtTop(MainTimeline* timeline, DropPlan* plan) {
  const int top = FirstVisibleRow(timeline);
  plan->topRow = top;
  const int64_t start = std::max<int64_t>(plan->startTime, 0);
  switch (plan->layoutMode) {
    case kDropAcrossTracks:
      for (int i = 0; i < plan->count; ++i) {
        plan->items[i].start = start;
        plan->items[i].row = top + i;
      }
      break;
    case kDropAsTakes:
      for (int i = 0; i < plan->count; ++i) plan->items[i].start = start;
      PlanSharedRows(plan, top, false);
      break;
    default:
      SequenceInTime(timeline, plan);
      PlanSharedRows(plan, top, true);
      break;
  }
  return plan->count;
}

HRESULT DropPlan_InsertTopTracks(MainTimeline* timeline, const DropPlan* plan, QZTRACK** made, int capacity) {
  QZPROJECT* project = timeline->ctx->project;
  int rows = 0;
  for (int i = 0; i < plan->count; ++i) rows = std::max(rows, plan->items[i].row - plan->topRow + 1);
  // Refused before made or the project is touched.
  if (rows > capacity) return E_OUTOFMEMORY;
  // Entries for rows without an item, and those past the last row, stay null.
  std::fill(made, made + capacity, nullptr);
  // Row by row from the top: each insertion lands below the one before it.
  for (int r = 0; r < rows; ++r) {
    int type = -1;
    for (int i = 0; i < plan->count && type < 0; ++i)
      if (plan->items[i].row == plan->topRow + r) type = TrackTypeOf(plan->items[i]);
    if (type < 0) continue;
    const HRESULT hr = Project_AddTrack(&made[r], project, type, plan->topRow + r, nullptr, FALSE);
    // Tracks made before a failure stay in the project, already recorded for undo, with their
    // pointers in made.
    if (FAILED(hr)) return hr;
    UndoRecordTrack(project, made[r], kUndoKindTrackAdded, 0);
  }
  return S_OK;
}

RECT DropPlan_TopFeedbackRect(MainTimeline* timeline, const DropPlan* plan) {
  TrackViewContext* ctx = timeline->ctx;
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  int64_t end = plan->startTime;
  for (int i = 0; i < plan->count; ++i) end = std::max(end, plan->items[i].start + plan->items[i].length);
  const int left = TrackView_TimeToX(ctx, std::max<int64_t>(plan->startTime, 0));
  // At least one pixel wide, even for an empty plan.
  const int right = std::max(TrackView_TimeToXCeil(ctx, end), left + 1);
  return RECT{left, area.top, right, area.top + kTopFeedbackHeight};
}
