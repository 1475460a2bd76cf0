#include "model/services/timelineview.h"

#include <atomic>

void* TrackView_Current;
HWND Timeline_MainWindow;

namespace {
std::atomic<IModelTimelineView*> g_view{nullptr};
}  // namespace

void ModelServices_SetTimelineView(IModelTimelineView* service) { g_view.store(service); }
IModelTimelineView* ModelServices_GetTimelineView() { return g_view.load(); }

HRESULT Timeline_ReleaseClipboard(HWND timeline) {
  IModelTimelineView* view = g_view.load();
  return view ? view->ReleaseClipboard(timeline) : S_FALSE;
}

BOOL TrackGroup_IsInGroup(void* trackView, QZTRACK* track, int index, int* first, int* last) {
  IModelTimelineView* view = g_view.load();
  if (view) return view->IsInGroup(trackView, track, index, first, last);
  if (first) *first = -1;
  if (last) *last = -1;
  return FALSE;
}

HRESULT TrackGroup_Recreate(void* trackView, int first, int last) {
  IModelTimelineView* view = g_view.load();
  return view ? view->RecreateGroup(trackView, first, last) : S_FALSE;
}

QZTRACK* TrackGroup_GetHeader(void* trackView, QZTRACK* track, int index) {
  IModelTimelineView* view = g_view.load();
  return view ? view->GetGroupHeader(trackView, track, index) : nullptr;
}

int64_t Timeline_GetLastMarkerTime(HWND timeline) {
  IModelTimelineView* view = g_view.load();
  return view ? view->GetLastMarkerTime(timeline) : 0;
}

int64_t TrackView_GetTimelineLength() {
  IModelTimelineView* view = g_view.load();
  return view ? view->GetTimelineLength() : 0;
}

void Timeline_GetTimeSelection(int64_t* start, int64_t* length) {
  IModelTimelineView* view = g_view.load();
  if (view) {
    view->GetTimeSelection(start, length);
    return;
  }
  if (start) *start = 0;
  if (length) *length = 0;
}

int64_t QuantizeTimeToFrame(int64_t time, double rate) {
  IModelTimelineView* view = g_view.load();
  return view ? view->QuantizeTimeToFrame(time, rate) : time;
}

HRESULT Timeline_ShiftMarkers(void* trackView, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                              BOOL repaint) {
  IModelTimelineView* view = g_view.load();
  return view ? view->ShiftMarkers(trackView, from, amount, direction, recordUndo, repaint) : S_FALSE;
}

HRESULT BusTracks_ShiftEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction, BOOL keepMarked,
                                 BOOL repaint) {
  IModelTimelineView* view = g_view.load();
  return view ? view->ShiftBusEnvelopes(project, from, amount, direction, keepMarked, repaint) : S_FALSE;
}

EnvelopeViewServices* EnvelopeView_MainServices() {
  IModelTimelineView* view = g_view.load();
  return view ? view->MainEnvelopeServices() : nullptr;
}

void TimelineView_InvalidateArea(HWND window, const RECT* area) {
  IModelTimelineView* view = g_view.load();
  if (view && area) view->InvalidateArea(window, *area);
}
