// What the model asks of the timeline view: the current view and main window,
// its clipboard, track groups, scrollable length, time selection and frame
// snapping, moving its markers and bus-row envelopes after an edit, the
// window its envelopes repaint in and the repaint itself. The timeline
// implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

// The current timeline view, or null while there is none (the timeline sets it).
extern void* TrackView_Current;
// The main timeline window, or null (the timeline sets it).
extern HWND Timeline_MainWindow;

// What envelope lists need to repaint themselves in the timeline window.
struct EnvelopeViewServices {
  HWND window;  // the timeline window the lists paint in
};

struct IModelTimelineView {
  virtual HRESULT ReleaseClipboard(HWND timeline) = 0;
  virtual BOOL IsInGroup(void* view, QZTRACK* track, int index, int* first, int* last) = 0;
  virtual HRESULT RecreateGroup(void* view, int first, int last) = 0;
  virtual QZTRACK* GetGroupHeader(void* view, QZTRACK* track, int index) = 0;
  virtual int64_t GetLastMarkerTime(HWND timeline) = 0;
  virtual int64_t GetTimelineLength() = 0;
  virtual void GetTimeSelection(int64_t* start, int64_t* length) = 0;
  virtual int64_t QuantizeTimeToFrame(int64_t time, double rate) = 0;
  virtual HRESULT ShiftMarkers(void* view, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                               BOOL repaint) = 0;
  virtual HRESULT ShiftBusEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction,
                                    BOOL keepMarked, BOOL repaint) = 0;
  virtual EnvelopeViewServices* MainEnvelopeServices() = 0;
  virtual void InvalidateArea(HWND window, const RECT& area) = 0;

 protected:
  ~IModelTimelineView() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (no view, nothing moved).
void ModelServices_SetTimelineView(IModelTimelineView* service);
IModelTimelineView* ModelServices_GetTimelineView();

// Frees the events of the timeline's clipboard and empties the system clipboard
// when the timeline window owns it. S_FALSE without a view service.
HRESULT Timeline_ReleaseClipboard(HWND timeline);
// Whether the track at the index is in a track group of the view; with a group,
// its first and last track index. FALSE (and -1, -1) without a view service.
BOOL TrackGroup_IsInGroup(void* view, QZTRACK* track, int index, int* first, int* last);
// Re-creates a group of the view over [first, last). S_FALSE without a view service.
HRESULT TrackGroup_Recreate(void* view, int first, int last);
// The header track of the group that holds the track at the index; null when
// the track is in no group of the view, there is no view or no view service.
QZTRACK* TrackGroup_GetHeader(void* view, QZTRACK* track, int index);
// The last marker, region-end or command-marker time of the timeline window;
// 0 without a view service.
int64_t Timeline_GetLastMarkerTime(HWND timeline);
// The main timeline's scrollable length; 0 without a view service.
int64_t TrackView_GetTimelineLength();
// The time selection of the main timeline (start and signed length); 0 and 0
// without a view service.
void Timeline_GetTimeSelection(int64_t* start, int64_t* length);
// The time moved to the nearest frame boundary at `rate` frames per second;
// the time itself for a rate that is not positive or without a view service.
int64_t QuantizeTimeToFrame(int64_t time, double rate);
// Moves the markers and regions of the current project at or after `from` on
// the main timeline view by `amount`. S_FALSE without a view service.
HRESULT Timeline_ShiftMarkers(void* view, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                              BOOL repaint);
// Moves the envelope points at or after `from` of every bus row of the main
// timeline view. S_FALSE without a view service.
HRESULT BusTracks_ShiftEnvelopes(QZPROJECT* project, int64_t from, int64_t amount, int direction, BOOL keepMarked,
                                 BOOL repaint);
// The main timeline's envelope services, or null while there is no main
// timeline or no view service.
EnvelopeViewServices* EnvelopeView_MainServices();
// Marks the area of a timeline window (an envelope list's display rectangle)
// to be repainted. Nothing without a view service.
void TimelineView_InvalidateArea(HWND window, const RECT* area);
