#include "timeline/view/layout/timelineediting.h"
#include "kernel/base/qzservice.h"

namespace {

// The answers before the main timeline installs its editing: times stay where
// they are, there is no indicator or snap point to touch and nothing is trimmed.
class QuietEditing final : public ITimelineEditing {
 public:
  int64_t SnapTime(TrackViewContext*, int, const POINT*, int64_t time) override { return time; }
  int64_t SnapTimeWithCursor(TrackViewContext*, int, int64_t time, QZTRACK*) override { return time; }
  int64_t SnapTimeFresh(TrackViewContext*, int, int64_t time, QZTRACK*) override { return time; }
  int64_t SnapEnvelopeTime(TrackViewContext*, int, int64_t time, QZTRACK*) override { return time; }
  void ClearSnapIndicator(TrackViewContext*) override {}
  void InvalidateSnapPoints(TrackViewContext*) override {}
  int KeyTrimEdge(TrackViewContext*, QZEVENT*, int, int, BOOL, BOOL, BOOL) override { return 0; }
};

QzService<ITimelineEditing, QuietEditing> g_service;  // GUI thread only

// The service is looked up again at each call, so installing or removing one takes effect with the
// next request. A caller that kept the reference would miss the change.
ITimelineEditing& Service() { return g_service.Get(); }

}  // namespace

// The interface hides its destructor, so the object cannot be deleted through this pointer. Its
// lifetime stays with the installer, which passes null before the object goes away.
void TimelineEditing_SetService(ITimelineEditing* service) { g_service.Install(service); }

ITimelineEditing* TimelineEditing_GetService() { return g_service.Installed(); }

int64_t TimelineEditing_SnapTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time) {
  return Service().SnapTime(ctx, snapState, point, time);
}

int64_t TimelineEditing_SnapTimeWithCursor(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) {
  return Service().SnapTimeWithCursor(ctx, snapState, time, track);
}

int64_t TimelineEditing_SnapEnvelopeTime(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) {
  return Service().SnapEnvelopeTime(ctx, snapState, time, track);
}

int64_t TimelineEditing_SnapTimeFresh(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) {
  return Service().SnapTimeFresh(ctx, snapState, time, track);
}

void TimelineEditing_ClearSnapIndicator(TrackViewContext* ctx) { Service().ClearSnapIndicator(ctx); }

void TimelineEditing_InvalidateSnapPoints(TrackViewContext* ctx) { Service().InvalidateSnapPoints(ctx); }

int TimelineEditing_KeyTrimEdge(TrackViewContext* ctx, QZEVENT* event, int edge, int amount, BOOL ctrl, BOOL alt,
                                BOOL inFrames) {
  return Service().KeyTrimEdge(ctx, event, edge, amount, ctrl, alt, inFrames);
}
