#include "timeline/edit/mainmeters.h"

#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/trackmeters.h"

namespace {

TrackViewContext* MainContext() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

}  // namespace

void MainTimeline_UpdateMeters(int64_t time, BOOL clear) {
  if (TrackViewContext* ctx = MainContext()) TrackHeader_UpdateMeters(ctx, time, clear);
}

void MainTimeline_UpdateInputMeters() {
  if (TrackViewContext* ctx = MainContext()) TrackHeader_UpdateInputMeters(ctx);
}
