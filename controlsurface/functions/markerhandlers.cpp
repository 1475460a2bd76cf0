#include "controlsurface/functions/markerhandlers.h"

#include <cwchar>

#include "kernel/base/qzlist.h"
#include "model/core/markers.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/trackreorder.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

bool Named(const ControlFunctionRow& row, const wchar_t* part) { return row.name && wcsstr(row.name, part); }

// The CD layout bar for the CD rows, else the marker bar.
TrackViewPane* BarOf(TrackViewContext* view, const ControlFunctionRow& row) {
  return view->panes[Named(row, L"CDTrack") ? kPaneCdBar : kPaneMarkerBar];
}

HRESULT Insert(TrackViewContext* view, const ControlFunctionRow& row) {
  TrackViewPane* bar = BarOf(view, row);
  if (!bar) return S_FALSE;
  UINT command = kCmdInsertMarker;
  if (Named(row, L"CDTrackIndex")) command = kCmdInsertCdIndex;
  else if (Named(row, L"CDTrackRegion")) command = kCmdInsertCdTrack;
  else if (Named(row, L"Region")) command = kCmdInsertRegion;
  MarkerBar_OnCommand(view, bar, command, nullptr, nullptr);
  return S_OK;
}

// The first marker of the bar's list (regions or not) that the test picks.
template <class Picks>
_qzmarker* FirstMarker(TrackViewContext* view, TrackViewPane* bar, Picks picks) {
  tQZLIST* list = MarkerBar_GetList(view, bar);
  for (int i = 0; list && i < list->count; ++i) {
    _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
    if (marker && picks(*marker)) return marker;
  }
  return nullptr;
}

// A marker (not a region) at exactly the edit time; a region: the one that is
// the time selection, else the first that starts at the edit time.
HRESULT Remove(TrackViewContext* view, const ControlFunctionRow& row, bool region) {
  TrackViewPane* bar = BarOf(view, row);
  if (!bar) return S_FALSE;
  const int64_t at = TrackView_GetEditTime(view);
  auto isRegion = [](const _qzmarker& m) { return (m.flags & QZMARKER_F_REGION) != 0; };
  _qzmarker* marker = nullptr;
  if (region) {
    int64_t start = 0, length = 0;
    TrackView_GetSelection(view, &start, &length);
    marker = FirstMarker(view, bar, [&](const _qzmarker& m) {
      return isRegion(m) && m.position == start && m.length == length;
    });
    if (!marker) marker = FirstMarker(view, bar, [&](const _qzmarker& m) { return isRegion(m) && m.position == at; });
  } else {
    marker = FirstMarker(view, bar, [&](const _qzmarker& m) { return !isRegion(m) && m.position == at; });
  }
  if (!marker) return S_FALSE;
  MarkerBar_OnCommand(view, bar, kCmdDeleteMarker, nullptr, marker);
  return S_OK;
}

// The next snap target (markers, regions, loop edges) on that side of the cursor.
HRESULT ByMarker(TrackViewContext* view, const ControlFunctionRow& row) {
  const int direction = Named(row, L"Right") ? 1 : -1;
  int found = 0;
  const int64_t t = TrackView_SnapTimeToTargets(view, TrackView_GetCursorTime(view), direction, &found);
  if (!found) return S_FALSE;
  // Extending, the selection keeps its far end.
  TrackView_SetCursorAndSelection(view, t, 0, Named(row, L"SelectCursorTo") ? kSelectExtend : 0);
  TrackView_ScrollToCursor(view, kScrollKeepVisible);
  return S_OK;
}

// The selected tracks one place down (below the track after the last of
// them) or up (above the track before the first); S_FALSE at the ends or
// without a selection.
HRESULT MoveSelection(TrackViewContext* view, const ControlFunctionRow& row) {
  QZPROJECT* project = view->project;
  const int count = project ? Project_GetTrackCount(project) : 0;
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i) {
    if (!(Project_GetTrackAt(project, i)->flags & QZTRACK_F_SELECTED)) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return S_FALSE;
  if (Named(row, L"Down")) {
    if (last + 1 >= count) return S_FALSE;
    return TrackList_MoveSelectedTracks(view, last + 2 < count ? last + 2 : -1, kDropKindFromList);
  }
  return first > 0 ? TrackList_MoveSelectedTracks(view, first - 1, kDropKindFromList) : S_FALSE;
}

HRESULT MaxHeight(TrackViewContext* view) {
  QZTRACK* track = TrackView_TrackAt(view, view->focusTrack);
  if (!track || !view->panes[kPaneTrackList]) return S_FALSE;
  TrackView_OnTrackCommand(view, view->panes[kPaneTrackList], kCmdTrackMaximize, 0, track);
  return S_OK;
}

}  // namespace

HRESULT ControlHandler_RunMarkerRow(TrackViewContext* view, const ControlFunctionRow& row) {
  if (!view) return S_FALSE;
  switch (row.handler) {
    case ControlHandler::kInsertMarker: return Insert(view, row);
    case ControlHandler::kRemoveMarker: return Remove(view, row, false);
    case ControlHandler::kRemoveRegion: return Remove(view, row, true);
    case ControlHandler::kSelectLoop:
      if (!view->panes[kPaneMarkerBar]) return S_FALSE;
      MarkerBar_OnCommand(view, view->panes[kPaneMarkerBar], kCmdSelectLoopRegion, nullptr, nullptr);
      return S_OK;
    case ControlHandler::kSelectMark:
      if (Named(row, L"MarkOut")) TrackView_SelectMarkOut(view);
      else TrackView_SelectMarkIn(view);
      return S_OK;
    case ControlHandler::kByMarker: return ByMarker(view, row);
    case ControlHandler::kMaxTrackHeight: return MaxHeight(view);
    case ControlHandler::kMoveTracks: return MoveSelection(view, row);
    case ControlHandler::kTrackFocus:
      // Up or down from the focus track; SelectFocus extends the track selection.
      TrackList_MoveFocus(view, Named(row, L"Down") ? 1 : -1, Named(row, L"SelectFocus") ? TRUE : FALSE);
      return S_OK;
    default: return S_FALSE;
  }
}
