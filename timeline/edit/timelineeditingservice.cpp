/*
 * Passes the snapping and key-trim calls straight to the TrackView_ functions. The object has no
 * fields, so a call works on the context it is given.
 */
#include "timeline/edit/timelineeditingservice.h"

#include "timeline/edit/eventkeys.h"
#include "timeline/edit/snapping/snapping.h"

namespace {

class MainTimelineEditing final : public ITimelineEditing {
 public:
  int64_t SnapTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time) override {
    return TrackView_SnapTime(ctx, snapState, point, time);
  }
  int64_t SnapTimeWithCursor(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) override {
    return TrackView_SnapTimeWithCursor(ctx, snapState, time, track);
  }
  int64_t SnapTimeFresh(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) override {
    return TrackView_SnapTimeFresh(ctx, snapState, time, track);
  }
  // The time comes back unchanged unless TrackView_EditSnaps accepts the snap state. The callee
  // takes the track before the time, the reverse of this method's order.
  int64_t SnapEnvelopeTime(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) override {
    return TrackView_EditSnaps(snapState) ? TrackView_SnapEnvelopeTime(ctx, track, time) : time;
  }
  void ClearSnapIndicator(TrackViewContext* ctx) override { TrackView_ClearSnapIndicator(ctx); }
  void InvalidateSnapPoints(TrackViewContext* ctx) override { TrackView_InvalidateSnapPoints(ctx); }
  int KeyTrimEdge(TrackViewContext* ctx, QZEVENT* event, int edge, int amount, BOOL ctrl, BOOL alt,
                  BOOL inFrames) override {
    return TrackView_KeyTrimEdge(ctx, event, edge, amount, ctrl, alt, inFrames);
  }
};

}  // namespace

ITimelineEditing* MainTimeline_EditingService() {
  // Built on the first call and alive until the program ends; callers share this one object and
  // must not delete it.
  static MainTimelineEditing service;
  return &service;
}
