/*
 * Moves a marker, a region or the loop region with the mouse, one drag at a time for the whole
 * process, with its state in two file-level variables. A begin function sets the anchor time, the
 * range of allowed change and, for markers, an undo step. Each update turns the mouse column into
 * a change from that anchor, snaps and clamps it, and writes the result straight into the marker
 * or the loop. The end function re-sorts the marker list and closes the undo step, or puts the
 * saved loop back on cancel. Updates and ends without a running drag do nothing.
 */
#include "timeline/rulers/markerbardrag.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {


// minimum and maximum limit the change from anchor; they are not times themselves. With an anchor
// of 100 and a minimum of -100 the item can go back to 0.
MarkerDragState g_drag{};
bool g_active = false;

_qzmarker* MarkerBarDragMarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
bool IsRegion(const _qzmarker* m) { return (m->flags & QZMARKER_F_REGION) != 0; }
int64_t EndOf(const _qzmarker* m) { return IsRegion(m) ? m->position + m->length : m->position; }

int64_t TimelineLength(const TrackViewContext* ctx) { return TrackView_GetTimelineLengthOf(ctx); }

bool MarkerBarDragDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The region flag matters for the plain marker bar only. An unknown bar gives 0 for both values,
// which makes the caller drag without an undo step.
void UndoCodes(int kind, bool region, int* code, int* recordKind) {
  switch (kind) {
    case kBarMarkers: *code = region ? kUndoRegionMove : kUndoMarkerMove, *recordKind = kUndoKindMarkers; return;
    case kBarCommands: *code = kUndoCommandMove, *recordKind = kUndoKindCommandMarkers; return;
    case kBarKeyframes: *code = kUndoKeyframeMove, *recordKind = kUndoKindKeyframeMarkers; return;
    case kBarCd: *code = kUndoCdMove, *recordKind = kUndoKindCdMarkers; return;
    default: *code = 0, *recordKind = 0; return;
  }
}

// A track start dragged into the first two seconds of the CD bar snaps to
// CD frames only, not to the grid.
constexpr int64_t kCdPregapSnapLimit = 20000000;

// The snap preference is global, so it is switched off just around the call and put back before
// returning. The limit itself, 20000000, still counts as inside the first two seconds.
int64_t SnapMarkerTime(TrackViewContext* ctx, int64_t time, bool cdTrackStart) {
  if (cdTrackStart && time <= kCdPregapSnapLimit) {
    const int32_t grid = g_appPrefs.editing.snapToGrid;
    g_appPrefs.editing.snapToGrid = 0;
    const int64_t snapped = TimelineEditing_SnapTimeFresh(ctx, 1, time, nullptr);
    g_appPrefs.editing.snapToGrid = grid;
    return snapped;
  }
  return TimelineEditing_SnapTimeFresh(ctx, 1, time, nullptr);
}

// Keeps "no change" a permitted result and the minimum at or below the maximum, which std::clamp
// requires. It has to run after the last change to the limits.
void IncludeZero() {
  g_drag.minimum = std::min<int64_t>(g_drag.minimum, 0);
  g_drag.maximum = std::max<int64_t>(g_drag.maximum, 0);
}

int64_t Clamp(int64_t delta) { return std::clamp(delta, g_drag.minimum, g_drag.maximum); }

// Every selected marker but the dragged one moves by the change, kept within the timeline.
void MoveSelectedBy(TrackViewContext* ctx, TrackViewPane* pane, const _qzmarker* dragged, int64_t change) {
  const tQZLIST* list = MarkerBar_GetList(ctx, pane);
  const int64_t length = TimelineLength(ctx);
  for (int i = 0; list && i < list->count; ++i) {
    _qzmarker* m = MarkerBarDragMarkerAt(list, i);
    if (m == dragged || !MarkerBar_IsSelected(pane, i)) continue;
    // Each marker is clamped on its own; a region keeps its length, so its latest start is the
    // timeline length less that length. The inner max keeps the upper bound from falling below 0.
    const int64_t span = IsRegion(m) ? m->length : 0;
    m->position = std::clamp<int64_t>(m->position + change, 0, std::max<int64_t>(length - span, 0));
  }
}

// The change is counted from the anchor, not from the last mouse step, so snapping errors do not
// add up over a drag. The marker already holds the previous step's result, so only the difference
// to its present position is applied.
void DragMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t delta, bool noSnap) {
  _qzmarker* m = g_drag.marker;
  int64_t target = g_drag.anchor + Clamp(delta);
  const bool cd = MarkerBar_PaneKind(ctx, pane) == kBarCd;
  if (!noSnap) target = SnapMarkerTime(ctx, target, cd && (g_drag.bits & kDragStart));
  if (cd) target = CDLayout_SnapToCDFrame(target);
  // Snapping can carry the target past the limits, so it is clamped a second time.
  int64_t applied = Clamp(target - g_drag.anchor);
  // Clamping may leave the CD frame grid: step back inside onto a frame.
  if (cd && CDLayout_SnapToCDFrame(g_drag.anchor + applied) != g_drag.anchor + applied) {
    const int64_t frames = CDLayout_TimeToFrames(g_drag.anchor + applied);
    const int64_t below = CDLayout_FramesToTime(frames), above = CDLayout_FramesToTime(frames + 1);
    applied = (below - g_drag.anchor >= g_drag.minimum ? below : above) - g_drag.anchor;
  }
  const int64_t time = g_drag.anchor + applied;
  const bool whole = (g_drag.bits & kDragWhole) != 0;
  bool changed = false;
  if (g_drag.bits & kDragStart) {
    const int64_t change = time - m->position;
    if (change != 0) {
      m->position = time;
      // Moving only a region's start takes the change off the length, which leaves the end in
      // place: 10 to 30 with the start moved to 15 gets length 15.
      if (!IsRegion(m) || whole) MoveSelectedBy(ctx, pane, m, change);
      else m->length -= change;
      changed = true;
    }
  } else if (g_drag.bits & kDragEnd) {
    // For a region from 10 to 30 whose end goes to 35 the change is 5. A whole drag gives 15 to
    // 35, an edge drag 10 to 35.
    const int64_t change = time - (m->position + m->length);
    if (change != 0) {
      if (whole) {
        m->position += change;
        MoveSelectedBy(ctx, pane, m, change);
      } else {
        m->length = time - m->position;
      }
      changed = true;
    }
  }
  if (changed) {
    if (g_drag.undoOpen) UndoMarkModified(ctx->project);
    Project_SetChanged(ctx->project, kChangeMarkerList);
    if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
  }
  g_drag.delta = applied;
}

void DragLoop(TrackViewContext* ctx, int64_t delta, bool noSnap) {
  const int64_t length = TimelineLength(ctx);
  int64_t s = ctx->loopStart, n = ctx->loopLength;
  int64_t target = g_drag.anchor + Clamp(delta);
  if (!noSnap) target = TimelineEditing_SnapTimeFresh(ctx, 1, target, nullptr);
  const int64_t applied = Clamp(target - g_drag.anchor);
  const int64_t time = g_drag.anchor + applied;
  // The anchor is the loop's start for the body and start parts and its end otherwise, so time
  // means a different edge in each branch. With a loop from 100 to 150, moving the start to 120
  // leaves length 30; moving it up to the end leaves length 0.
  if (g_drag.part == kBarPartLoopBody) {
    s = std::clamp<int64_t>(time, 0, std::max<int64_t>(length - n, 0));
  } else if (g_drag.part == kBarPartLoopStart) {
    const int64_t end = s + n;
    s = std::clamp<int64_t>(time, 0, end);
    n = end - s;
  } else {
    const int64_t end = std::clamp<int64_t>(time, s, length);
    n = end - s;
  }
  if (s != ctx->loopStart || n != ctx->loopLength) TrackView_SetLoopRegion(ctx, s, n);
  g_drag.delta = applied;
}

void Start(TrackViewContext* ctx, TrackViewPane* pane, int x) {
  g_drag.pane = pane;
  g_drag.delta = 0;
  // The distance between the grabbed edge and the mouse is kept, so the item does not jump on the
  // first move. An anchor of 1000 grabbed at 1010 gives -10; the mouse at 1050 then yields a
  // change of 40.
  g_drag.grabOffset = g_drag.anchor - TrackView_XToTime(ctx, x);
  IncludeZero();
  g_active = true;
  if (ctx->window) SetCapture(ctx->window);
}

}  // namespace

const MarkerDragState& MarkerBar_DragState() { return g_drag; }
bool MarkerBar_Dragging() { return g_active; }

void MarkerBar_BeginMarkerDrag(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker, int x, int,
                               bool regionEnd) {
  g_drag = MarkerDragState{};
  g_drag.marker = marker;
  g_drag.anchor = marker->position;
  const int64_t length = TimelineLength(ctx);
  g_drag.minimum = -marker->position;
  g_drag.maximum = length - marker->position;
  const bool several = MarkerBar_HasMultipleSelected(pane, ctx);
  const bool whole = several || MarkerBarDragDown(VK_MENU);
  // For a region at 100 with length 50 in a timeline of 1000 the anchor is 150. The end alone may
  // go back 50, to the region's start; the whole region may go back 100. Both may go forward 850.
  if (IsRegion(marker) && regionEnd) {
    g_drag.anchor = marker->position + marker->length;
    g_drag.bits = kDragEnd | (whole ? static_cast<uint32_t>(kDragWhole) : 0u);
    g_drag.minimum = whole ? -marker->position : -marker->length;
    g_drag.maximum = length - g_drag.anchor;
  } else if (IsRegion(marker)) {
    g_drag.bits = kDragStart | (whole ? static_cast<uint32_t>(kDragWhole) : 0u);
    g_drag.maximum = whole ? length - (marker->position + marker->length) : marker->length;
  } else {
    g_drag.bits = kDragStart;
  }
  if (MarkerBar_PaneKind(ctx, pane) == kBarCd && IsRegion(marker))
    CDLayout_LimitTrackDrag(MarkerBar_GetList(ctx, pane), marker, regionEnd, (g_drag.bits & kDragWhole) != 0,
                            &g_drag.minimum, &g_drag.maximum);
  if (several) {
    // The group stops when its earliest member reaches 0 or its latest the timeline's end.
    const tQZLIST* list = MarkerBar_GetList(ctx, pane);
    // The dragged marker is counted even when it is not selected, as a Ctrl click can leave it. If
    // it is at 100 and another selected one at 40, the group can go back by 40 only.
    int64_t earliest = marker->position, latest = EndOf(marker);
    for (int i = 0; list && i < list->count; ++i)
      if (MarkerBar_IsSelected(pane, i)) {
        earliest = std::min(earliest, MarkerBarDragMarkerAt(list, i)->position);
        latest = std::max(latest, EndOf(MarkerBarDragMarkerAt(list, i)));
      }
    g_drag.minimum = std::max(g_drag.minimum, -earliest);
    g_drag.maximum = std::min(g_drag.maximum, length - latest);
  }
  Start(ctx, pane, x);
  int code = 0, recordKind = 0;
  UndoCodes(MarkerBar_PaneKind(ctx, pane), IsRegion(marker), &code, &recordKind);
  // Without a project, or when the step cannot be opened, the drag still runs; undoOpen then stays
  // false and the later undo calls are skipped.
  if (ctx->project && code && recordKind && SUCCEEDED(UndoBegin(ctx->project, code, nullptr))) {
    g_drag.undoOpen = true;
    UndoRecordMarker(ctx->project, nullptr, recordKind);
  }
}

void MarkerBar_BeginLoopDrag(TrackViewContext* ctx, TrackViewPane* pane, int x, int, uint32_t part) {
  g_drag = MarkerDragState{};
  g_drag.part = part;
  const int64_t length = TimelineLength(ctx), s = ctx->loopStart, n = ctx->loopLength;
  g_drag.savedLoopStart = s;
  g_drag.savedLoopLength = n;
  if (part == kBarPartLoopBody) {
    g_drag.minimum = -s, g_drag.maximum = length - n - s, g_drag.anchor = s;
  } else if (part == kBarPartLoopStart) {
    g_drag.minimum = -s, g_drag.maximum = n, g_drag.anchor = s;
  } else {
    g_drag.minimum = -n, g_drag.maximum = length - s - n, g_drag.anchor = s + n;
  }
  Start(ctx, pane, x);
}

int64_t MarkerBar_DragUpdate(TrackViewContext* ctx, TrackViewPane* pane, int x, bool noSnap) {
  if (!g_active) return 0;
  const TrackViewPane* area = ctx->panes[kPaneEventArea];
  // The mouse is held to the event area's columns, so a drag outside it stops at the edge. The
  // inner max keeps the bounds in order for a width of 0.
  x = std::clamp<int>(x, area->rect.left, area->rect.left + std::max(area->width - 1, 0));
  const int64_t delta = TrackView_XToTime(ctx, x) + g_drag.grabOffset - g_drag.anchor;
  if (g_drag.marker) DragMarker(ctx, pane, delta, noSnap);
  else DragLoop(ctx, delta, noSnap);
  return g_drag.delta;
}

void MarkerBar_EndDrag(TrackViewContext* ctx, TrackViewPane* pane, bool cancel) {
  if (!g_active) return;
  // Cleared before anything else, so a further call for the same drag returns at once. The
  // button-up handler relies on this.
  g_active = false;
  if (g_drag.marker) {
    tQZLIST* list = MarkerBar_GetList(ctx, pane);
    if (!cancel && list) {
      // The selection follows its markers through the re-sort.
      std::vector<const _qzmarker*> selected;
      for (int i = 0; i < list->count; ++i)
        if (MarkerBar_IsSelected(pane, i)) selected.push_back(MarkerBarDragMarkerAt(list, i));
      // Selection is stored by index and the sort changes the indexes, so the selected pointers
      // are collected before it and looked up again after it.
      QzList_Sort(list, nullptr, MarkerBar_PaneKind(ctx, pane) == kBarCd ? CDMarker_Compare : Marker_CompareTime);
      if (MarkerBarState* state = MarkerBar_State(pane)) {
        state->selected.assign(list->count, 0);
        for (int i = 0; i < list->count; ++i)
          if (std::find(selected.begin(), selected.end(), MarkerBarDragMarkerAt(list, i)) != selected.end()) state->selected[i] = 1;
      }
    }
    if (g_drag.undoOpen) {
      UndoEnd(ctx->project, cancel ? TRUE : FALSE);
      Project_SetChanged(ctx->project, kChangeMarkerList);
    }
    MarkerBar_NotifyEdited(ctx);
    MarkerBar_RebuildSnapList(ctx);
  } else if (cancel) {
    TrackView_SetLoopRegion(ctx, g_drag.savedLoopStart, g_drag.savedLoopLength);
  }
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
  // Drops the marker pointer too, so nothing keeps it after the drag.
  g_drag = MarkerDragState{};
}
