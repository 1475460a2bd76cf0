// The rows of the Edit Details views: collecting them from the project,
// the sort key of the sort column and sorting.
#include <algorithm>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/tracklist.h"
#include "model/services/undorecorder.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/edit/maintimeline.h"

namespace {

// Collects the rows of the current view and keeps them in sort order for the grid.
// EditDetails_CollectRows fills ownedRows from the project or, for selected events, borrows the
// timeline's own list. Rows are raw pointers to project records, so the row accessors first
// compare the undo history stamp and collect again when it has moved. Event rows are only marked
// stale and sorted at the next access, while markers are inserted in order at once. Both ways
// compare through the sort key, which must therefore be rebuilt before rows are compared. Negative
// step kinds name comparisons that belong to no column.
constexpr int kStepTrackStartLength = -1;
constexpr int kStepMarkerNumber = -2;

// The refresh bits that may change the sort column's values.
uint32_t UiMaskOfKind(int kind) {
  switch (kind) {
    case 1: case 2: return 0x40004;
    case 3: case 4: return 0x40020;
    case 5: case 6: return 0x40080;
    case 9: case 18: case 20: case 22: return 0x40008;
    case 34: case 35: return 0x40010;
    case 41: case 42: return 0x440000;
    default: break;
  }
  if (kind >= 26 && kind <= 33) return 0x40008;
  if (kind >= 10 && kind <= 17) return 0x40040;
  if (kind >= 45 && kind <= 50) return 0x840000;
  return 0;
}

bool EditDetailsRowsIsRegion(const _qzmarker* m) { return (m->flags & QZMARKER_F_REGION) != 0; }

}  // namespace

// Null for both event views, whose rows do not come from a marker list.
tQZLIST* EditDetails_ViewList(const EditDetailsWindow* w) {
  QZPROJECT* p = w ? w->project : nullptr;
  if (!p) return nullptr;
  switch (w->view) {
    case kDetailsViewMarkers:
    case kDetailsViewRegions: return p->markers;
    case kDetailsViewCommands: return p->commandMarkers;
    case kDetailsViewKeyframes: return p->keyframeMarkers;
    case kDetailsViewCdTracks: return p->cdTracks;
    default: return nullptr;
  }
}

EditDetailsFieldContext EditDetails_FieldContext(const EditDetailsWindow* w) {
  return EditDetails_MakeFieldContext(w ? w->project : nullptr, w ? w->view : 0);
}

// Builds the comparison steps, the chosen column first and tie-breakers after it, all in the same
// direction. Regions sorted by name compare name, then marker number, then region start.
void EditDetails_RebuildSortKey(EditDetailsWindow* w, int sortKind, bool ascending) {
  EditDetailsSortKey& key = w->sortKey;
  key = EditDetailsSortKey{};
  key.view = w->view;
  const uint32_t known = UiMaskOfKind(sortKind);
  // An unlisted kind gets the wide refresh mask and project bits as well, since it is not known
  // here which changes affect its values.
  key.uiMask = known ? known : 0x1E541FC;
  key.projectMask = known ? 0 : 0x1400;
  // The tie-breaker of this view adds its own bits: kind 3 alone gives 0x40020, and here 0x440020.
  if (w->view == kDetailsViewEvents) key.uiMask |= 0x400020;
  const bool trackOrder = w->view == kDetailsViewEvents && sortKind == kColTrack;
  key.steps[key.stepCount++] = EditDetailsSortStep{trackOrder ? kStepTrackStartLength : sortKind, ascending};
  switch (w->view) {
    case kDetailsViewEvents: key.steps[key.stepCount++] = EditDetailsSortStep{kStepTrackStartLength, ascending}; break;
    case kDetailsViewMarkers:
    case kDetailsViewRegions:
      key.steps[key.stepCount++] = EditDetailsSortStep{kStepMarkerNumber, ascending};
      key.steps[key.stepCount++] =
          EditDetailsSortStep{w->view == kDetailsViewMarkers ? kColPosition : kColRegionStart, ascending};
      break;
    case kDetailsViewCommands:
    case kDetailsViewKeyframes: key.steps[key.stepCount++] = EditDetailsSortStep{kColPosition, ascending}; break;
    default: break;
  }
}

// The first step that differs decides, negated when descending; 0 means equal in all steps. The
// rows must be of the type the view's steps expect, as the casts are unchecked.
int EditDetails_CompareRows(const EditDetailsWindow* w, const void* a, const void* b) {
  const EditDetailsFieldContext context = EditDetails_FieldContext(w);
  for (int i = 0; i < w->sortKey.stepCount; ++i) {
    const EditDetailsSortStep& step = w->sortKey.steps[i];
    int r = 0;
    if (step.kind == kStepTrackStartLength) {
      r = EditDetails_CompareTrackStartLength(static_cast<const QZEVENT*>(a), static_cast<const QZEVENT*>(b));
    } else if (step.kind == kStepMarkerNumber) {
      r = EditDetails_CompareMarkerNumbers(static_cast<const _qzmarker*>(a), static_cast<const _qzmarker*>(b));
    } else {
      r = EditDetails_CompareField(context, step.kind, a, b);
    }
    if (r) return step.ascending ? r : -r;
  }
  return 0;
}

void EditDetails_SortRows(EditDetailsWindow* w) {
  // Borrowed rows belong to the timeline and must keep their order.
  if (!(w->flags & kDetailsOwnsRows)) return;
  // A stable sort leaves equal rows in the order they were collected.
  std::stable_sort(w->ownedRows.begin(), w->ownedRows.end(),
                   [w](const void* a, const void* b) { return EditDetails_CompareRows(w, a, b) < 0; });
  w->flags &= ~kDetailsRowsStale;
}

namespace {

int32_t HistoryStamp(const EditDetailsWindow* w) {
  // Without a project or undo buffer the stamp is -1.
  const UndoBuffer* buffer = w->project ? w->project->undoBuffer : nullptr;
  return buffer ? buffer->stamp.Value() : -1;
}

}  // namespace

bool EditDetails_RowsOutdated(const EditDetailsWindow* w) {
  // Borrowed rows are never outdated here, and no new collection is asked for while
  // Undo_ProgramState is set.
  return w && (w->flags & kDetailsOwnsRows) && !Undo_ProgramState && HistoryStamp(w) != w->rowsStamp;
}

namespace {

// Rows the window collected itself point into the project: once the undo
// history moved (an undo, a redo or any editor's step) they are collected
// again before use, so that no row outlives its record.
void SortIfStale(EditDetailsWindow* w) {
  // Collecting comes first because it may mark the new rows stale, and the next line then sorts
  // them in the same call.
  if (EditDetails_RowsOutdated(w)) EditDetails_CollectRows(w);
  if ((w->flags & kDetailsSorting) && (w->flags & kDetailsRowsStale)) EditDetails_SortRows(w);
}

void InsertSorted(EditDetailsWindow* w, void* row) {
  // upper_bound places a row after its equals, so ties keep the project's order just as the stable
  // sort does.
  auto at = std::upper_bound(w->ownedRows.begin(), w->ownedRows.end(), row, [w](const void* a, const void* b) {
    return EditDetails_CompareRows(w, a, b) < 0;
  });
  w->ownedRows.insert(at, row);
}

}  // namespace

// May collect or sort again, so a count or row pointer from before an edit must not be kept.
int EditDetails_RowCount(EditDetailsWindow* w) {
  if (!w) return 0;
  SortIfStale(w);
  if (w->flags & kDetailsOwnsRows) return static_cast<int>(w->ownedRows.size());
  return w->borrowedRows ? w->borrowedRows->count : 0;
}

void* EditDetails_RowAt(EditDetailsWindow* w, int row) {
  if (!w || row < 0) return nullptr;
  // Has to run before the bounds check, as the number of rows can change here.
  SortIfStale(w);
  if (w->flags & kDetailsOwnsRows) return row < static_cast<int>(w->ownedRows.size()) ? w->ownedRows[row] : nullptr;
  if (!w->borrowedRows || row >= w->borrowedRows->count) return nullptr;
  return *QzList_Item<void*>(w->borrowedRows, row);
}

// Gives -1 for a position outside the layout, such as the grid's -1 left of the columns.
int EditDetails_ColumnKind(const EditDetailsWindow* w, int position) {
  if (!w || position < 0 || position >= static_cast<int>(w->layout.columns.size())) return -1;
  return w->layout.columns[position].kind;
}

// Rebuilds the rows of the window's view from its project.
void EditDetails_CollectRows(EditDetailsWindow* w) {
  // Taken before anything can fail, so that a failed collection is not repeated on every access
  // but only once the history moves.
  w->rowsStamp = HistoryStamp(w);
  w->ownedRows.clear();
  w->borrowedRows = nullptr;
  const bool sorted = w->layout.sortKind != 0;
  // Flags of the previous view are cleared first; the borrowed path below returns without
  // kDetailsOwnsRows, which keeps sorting and the stamp check away from it.
  w->flags &= ~(kDetailsOwnsRows | kDetailsSorting | kDetailsRowsStale);
  if (sorted) {
    w->flags |= kDetailsSorting;
    // Must precede the collecting, since InsertSorted already compares with this key.
    EditDetails_RebuildSortKey(w, w->layout.sortKind, w->layout.ascending);
  }
  if (w->view == kDetailsViewSelectedEvents) {
    // Only a timeline showing this same project may lend its selection; otherwise the view has no
    // rows.
    if (MainTimeline_Current && MainTimeline_Current->ctx && MainTimeline_Current->ctx->project == w->project) {
      w->borrowedRows = MainTimeline_Current->ctx->selectedEvents;
    }
    return;
  }
  w->flags |= kDetailsOwnsRows;
  QZPROJECT* p = w->project;
  if (!p) return;
  if (w->view == kDetailsViewEvents) {
    tQZLIST* list = nullptr;
    if (FAILED(QzList_CreateEx(&list, sizeof(void*), 64, 64, 0))) return;
    if (SUCCEEDED(Project_CollectEventsByFlags(p, list, 0, 0, g_editDetailsPrefs.skipVideoTracks ? TRUE : FALSE))) {
      // Copies the pointers out, because the temporary list is destroyed right after.
      for (int i = 0; i < list->count; ++i) w->ownedRows.push_back(*QzList_Item<void*>(list, i));
    }
    QzList_Destroy(list);
    if (sorted) w->flags |= kDetailsRowsStale;
    return;
  }
  const tQZLIST* source = EditDetails_ViewList(w);
  if (!source) return;
  for (int i = 0; i < source->count; ++i) {
    _qzmarker* m = *QzList_Item<_qzmarker*>(source, i);
    if (!m) continue;
    // Markers and regions share one project list, and the region flag splits it between the two
    // views.
    if (w->view == kDetailsViewMarkers && EditDetailsRowsIsRegion(m)) continue;
    if (w->view == kDetailsViewRegions && !EditDetailsRowsIsRegion(m)) continue;
    if (sorted) InsertSorted(w, m);
    else w->ownedRows.push_back(m);
  }
}
