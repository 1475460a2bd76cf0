/*
 * Shifts markers under one modify lock: positions change while the pointers are copied, the copy
 * is sorted by time, and the sorted pointers go back into the list's slots. The project is marked
 * changed only when a marker moved.
 */
#include "timeline/markershift.h"

#include <algorithm>
#include <vector>

#include "model/core/project.h"
#include "model/core/markers.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/timelineservices.h"

HRESULT TimelineMarkers_Shift(void* view, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                              BOOL repaint) {
  QZPROJECT* project = App_CurrentProject;
  if (!view || view != TrackView_Current || !project) return 0;
  if (amount < 0) return E_INVALIDARG;
  tQZLIST* markers = project->markers;
  if (!markers || amount == 0) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  std::vector<_qzmarker*> items;
  bool moved = false;
  for (int i = 0; i < markers->count; ++i) {
    _qzmarker* marker = *QzList_Item<_qzmarker*>(markers, i);
    // Null entries are copied too, so items has one entry per slot for the write-back.
    items.push_back(marker);
    if (!marker || marker->position < from) continue;
    // The list as it was goes into the open step before the first marker moves.
    if (!moved && recordUndo) UndoRecordMarker(project, nullptr, kUndoKindMarkers);
    const int64_t to = direction ? marker->position + amount : marker->position - amount;
    marker->position = to < 0 ? 0 : to;
    moved = true;
  }
  if (!moved) return S_FALSE;
  // Moving earlier can carry a marker past one that stayed: with from 100 and amount 80, a marker
  // at 120 lands on 40, ahead of one at 90. Markers at equal times keep their former order.
  std::stable_sort(items.begin(), items.end(), [](const _qzmarker* a, const _qzmarker* b) {
    return a && b && a->position < b->position;
  });
  for (int i = 0; i < markers->count; ++i) *QzList_Item<_qzmarker*>(markers, i) = items[static_cast<size_t>(i)];
  Project_SetChanged(project, QZCHANGE_MARKERS);
  if (repaint && Timeline_MainWindow) InvalidateRect(Timeline_MainWindow, nullptr, FALSE);
  return S_OK;
}
