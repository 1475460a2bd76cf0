/*
 * Sends a wheel turn to the playing rate or the selected events; playback is tested first, so it
 * wins even when events are selected.
 */
#include "timeline/edit/wheelnudge.h"

#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/headers/playrate.h"
#include "timeline/view/trackviewplayback.h"

LRESULT TrackView_WheelNudge(TrackViewContext* ctx, int steps, BOOL byFrames) {
  if (!ctx || steps == 0) return 0;
  if (TrackView_IsPlaying(ctx)) return SUCCEEDED(TrackList_StepPlayingRate(ctx, steps)) ? 1 : 0;
  if (!TrackView_SelectedEventAt(ctx, 0)) return 0;
  TrackView_NudgeSelectedEvents(ctx, steps, byFrames ? kNudgeFrames : kNudgePixels);
  return 1;
}
