// What the panes of a strip (its ruler and marker bars, the envelopes over
// its rows, a keyframe strip's area) and the shuttle keys ask of the main
// timeline's editing: snapping the times their drags produce, with the snap
// indicator and the snap points of the markers, and trimming the event edge
// that holds the key focus. The main timeline installs its editing when it is
// made (timeline/edit/timelineeditingservice.h); until then the calls below
// give the quiet answer stated beside each.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;
struct QZTRACK;

struct ITimelineEditing {
  // The entries of timeline/edit/snapping/snapping.h (snapState: 1 normally, 0 while
  // Shift is held).
  virtual int64_t SnapTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time) = 0;
  virtual int64_t SnapTimeWithCursor(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) = 0;
  virtual int64_t SnapTimeFresh(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) = 0;
  // An envelope point's time on `track` (null for a bus or the project),
  // when snapState says that the edit snaps.
  virtual int64_t SnapEnvelopeTime(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) = 0;
  virtual void ClearSnapIndicator(TrackViewContext* ctx) = 0;
  virtual void InvalidateSnapPoints(TrackViewContext* ctx) = 0;
  // TrackView_KeyTrimEdge of timeline/edit/eventkeys.h.
  virtual int KeyTrimEdge(TrackViewContext* ctx, QZEVENT* event, int edge, int amount, BOOL ctrl, BOOL alt,
                          BOOL inFrames) = 0;

 protected:
  ~ITimelineEditing() = default;
};

// Installs the implementation (null takes it back).
void TimelineEditing_SetService(ITimelineEditing* service);
ITimelineEditing* TimelineEditing_GetService();

// The time itself without the service.
int64_t TimelineEditing_SnapTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time);
int64_t TimelineEditing_SnapTimeWithCursor(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track);
int64_t TimelineEditing_SnapTimeFresh(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track);
int64_t TimelineEditing_SnapEnvelopeTime(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track);
// Nothing to clear or mark stale without the service.
void TimelineEditing_ClearSnapIndicator(TrackViewContext* ctx);
void TimelineEditing_InvalidateSnapPoints(TrackViewContext* ctx);
// 0 (no trim ran) without the service.
int TimelineEditing_KeyTrimEdge(TrackViewContext* ctx, QZEVENT* event, int edge, int amount, BOOL ctrl, BOOL alt,
                                BOOL inFrames);
