/*
 * Gives the model one interface to the timeline's clipboard, track groups, times, markers, bus
 * envelopes and repainting. The object keeps no state and mostly passes its arguments on to free
 * functions, so limits on views and ranges, and the meaning of results, are set by those
 * functions.
 */
#include "timeline/modelservices/timelineviewmodelservice.h"

#include "timeline/busenvelopeshift.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/envelopeview.h"
#include "timeline/markershift.h"
#include "timeline/timelinelength.h"
#include "timeline/timelineservices.h"
#include "timeline/timequantize.h"
#include "timeline/trackgroupheader.h"

namespace {

class TimelineView final : public IModelTimelineView {
 public:
  // A project that closes takes the events of the timeline's own clipboard
  // with it, and the Windows clipboard the timeline owns is emptied.
  HRESULT ReleaseClipboard(HWND timeline) override {
    EventClipboard_ReleaseAll();
    // The caller gets only the result of this second release.
    return TimelineClipboard_Release(timeline);
  }
  BOOL IsInGroup(void* view, QZTRACK* track, int index, int* first, int* last) override {
    return TrackGroups_IsInGroup(view, track, index, first, last);
  }
  HRESULT RecreateGroup(void* view, int first, int last) override { return TrackGroups_Recreate(view, first, last); }
  QZTRACK* GetGroupHeader(void* view, QZTRACK* track, int index) override {
    return TrackGroups_GetHeader(view, track, index);
  }
  int64_t GetLastMarkerTime(HWND timeline) override { return TimelineLength_GetLastMarkerTime(timeline); }
  int64_t GetTimelineLength() override { return TimelineLength_Get(); }
  void GetTimeSelection(int64_t* start, int64_t* length) override { TimeSelection_Get(start, length); }
  int64_t QuantizeTimeToFrame(int64_t time, double rate) override { return TimeQuantize_ToFrame(time, rate); }
  // A view other than the current one gets 0, the same value as S_OK, so that result alone does
  // not prove that a marker moved.
  HRESULT ShiftMarkers(void* view, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                       BOOL repaint) override {
    return TimelineMarkers_Shift(view, from, amount, direction, recordUndo, repaint);
  }
  HRESULT ShiftBusEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction, BOOL keepMarked,
                            BOOL repaint) override {
    return BusRows_ShiftEnvelopes(project, from, amount, direction, keepMarked, repaint);
  }
  EnvelopeViewServices* MainEnvelopeServices() override { return EnvelopeView_GetMainServices(); }
  // Marks the area for a later WM_PAINT without erasing its background. The window must not be
  // null, because InvalidateRect would then invalidate all windows.
  void InvalidateArea(HWND window, const RECT& area) override { InvalidateRect(window, &area, FALSE); }
};

}  // namespace

// The object is built on the first call and its address stays valid until the program exits.
IModelTimelineView* TimelineView_ModelService() {
  static TimelineView view;
  return &view;
}
