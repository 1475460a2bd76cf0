#include "timeline/edit/mainmeters.h"

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackmeters.h"

namespace {

TrackViewContext* MainContext() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

}  // namespace

void MainTimeline_UpdateMeters(int64_t time, BOOL clear) {
  TrackViewContext* ctx = MainContext();
  if (!ctx) return;
  TrackHeader_UpdateMeters(ctx, time, clear);
  // The headers' automated controls follow the play position, and the cursor once it stops.
  TrackView_UpdateControlsAtTime(ctx, -1, FALSE);
}

void MainTimeline_UpdateInputMeters() {
  if (TrackViewContext* ctx = MainContext()) TrackHeader_UpdateInputMeters(ctx);
}
