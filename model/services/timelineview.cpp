/*
 * Gives the model its access to the timeline: free functions forward to the implementation in
 * g_view, and two globals hold the current view and main window. The globals are independent of
 * the service, so installing or removing an implementation here leaves them as they are. Without
 * an implementation, queries give zero, null or FALSE, edits report S_FALSE, and a time to be
 * quantized comes back as it was.
 */
#include "model/services/timelineview.h"

#include "kernel/base/qzservice.h"

// Both globals have static storage and so start as null, before any constructor runs.
void* TrackView_Current;
HWND Timeline_MainWindow;

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietTimelineView final : IModelTimelineView {
  HRESULT ReleaseClipboard(HWND) override { return S_FALSE; }
  // Either output may be null. The -1 pair is written although the answer is FALSE, so a caller
  // that looks at the range finds no valid track index instead of leftover values.
  BOOL IsInGroup(void*, QZTRACK*, int, int* first, int* last) override {
    if (first) *first = -1;
    if (last) *last = -1;
    return FALSE;
  }
  HRESULT RecreateGroup(void*, int, int) override { return S_FALSE; }
  QZTRACK* GetGroupHeader(void*, QZTRACK*, int) override { return nullptr; }
  int64_t GetLastMarkerTime(HWND) override { return 0; }
  int64_t GetTimelineLength() override { return 0; }
  void GetTimeSelection(int64_t* start, int64_t* length) override {
    if (start) *start = 0;
    if (length) *length = 0;
  }
  // Snapping becomes a no-op: time 1234567 at rate 25 returns 1234567. The rate is not used, so a
  // zero rate does no harm here.
  int64_t QuantizeTimeToFrame(int64_t time, double) override { return time; }
  HRESULT ShiftMarkers(void*, int64_t, int64_t, int, BOOL, BOOL) override { return S_FALSE; }
  HRESULT ShiftBusEnvelopes(QZPROJECT*, int64_t, int64_t, int, BOOL, BOOL) override { return S_FALSE; }
  EnvelopeViewServices* MainEnvelopeServices() override { return nullptr; }
  void InvalidateArea(HWND, const RECT&) override {}
};

QzService<IModelTimelineView, QuietTimelineView> g_view;
}  // namespace

void ModelServices_SetTimelineView(IModelTimelineView* service) { g_view.Install(service); }
IModelTimelineView* ModelServices_GetTimelineView() { return g_view.Installed(); }

HRESULT Timeline_ReleaseClipboard(HWND timeline) { return g_view->ReleaseClipboard(timeline); }

BOOL TrackGroup_IsInGroup(void* trackView, QZTRACK* track, int index, int* first, int* last) {
  return g_view->IsInGroup(trackView, track, index, first, last);
}

HRESULT TrackGroup_Recreate(void* trackView, int first, int last) {
  return g_view->RecreateGroup(trackView, first, last);
}

QZTRACK* TrackGroup_GetHeader(void* trackView, QZTRACK* track, int index) {
  return g_view->GetGroupHeader(trackView, track, index);
}

int64_t Timeline_GetLastMarkerTime(HWND timeline) { return g_view->GetLastMarkerTime(timeline); }

int64_t TrackView_GetTimelineLength() { return g_view->GetTimelineLength(); }

void Timeline_GetTimeSelection(int64_t* start, int64_t* length) { g_view->GetTimeSelection(start, length); }

int64_t QuantizeTimeToFrame(int64_t time, double rate) { return g_view->QuantizeTimeToFrame(time, rate); }

HRESULT Timeline_ShiftMarkers(void* trackView, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                              BOOL repaint) {
  return g_view->ShiftMarkers(trackView, from, amount, direction, recordUndo, repaint);
}

// The fifth argument is keepMarked, where Timeline_ShiftMarkers has recordUndo. Both are BOOL, so
// the compiler does not notice when one is passed for the other.
HRESULT BusTracks_ShiftEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction, BOOL keepMarked,
                                 BOOL repaint) {
  return g_view->ShiftBusEnvelopes(project, from, amount, direction, keepMarked, repaint);
}

EnvelopeViewServices* EnvelopeView_MainServices() { return g_view->MainEnvelopeServices(); }

// The interface takes a reference, so null has to be stopped before the dereference. A null area
// therefore repaints nothing, unlike InvalidateRect, where null means the whole client area.
void TimelineView_InvalidateArea(HWND window, const RECT* area) {
  if (area) g_view->InvalidateArea(window, *area);
}
