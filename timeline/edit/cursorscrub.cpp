/*
 * Turns a drag that starts on the edit cursor's line into shuttle positions: Begin stores the
 * line's x, Step sends each changed position and End closes the rate drag only if a step sent one.
 */
#include "timeline/edit/cursorscrub.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "timeline/headers/playrate.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewmapping.h"

bool CursorScrub_OnLine(const TrackViewContext* ctx, int x) {
  if (!ctx->project) return false;
  return std::llabs(TrackView_XToTime(ctx, x) - ctx->cursor) <= TrackView_PixelsToDuration(ctx, kCursorLinePixels);
}

void CursorScrub_Begin(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  // The pointer goes onto the line: the rate starts at rest there.
  const int lineX = TrackView_TimeToX(ctx, ctx->cursor);
  POINT screen{lineX, y};
  if (ctx->window && ClientToScreen(ctx->window, &screen)) SetCursorPos(screen.x, screen.y);
  timeline->scrubOriginX = lineX;
  // INT32_MIN is no position a step can produce, so the first step always goes through, even at 0.
  timeline->scrubPosition = INT32_MIN;
  ctx->dragMode = kModeCursorScrub;
  (void)x;
}

void CursorScrub_Step(TrackViewContext* ctx, MainTimeline* timeline, int x) {
  // A pointer 4 pixels right of the line gives 60, if within the range.
  const int32_t position =
      std::clamp((x - timeline->scrubOriginX) * kScrubStepsPerPixel, -kShuttleRange, kShuttleRange);
  // An unchanged rate does nothing.
  if (position == timeline->scrubPosition) return;
  timeline->scrubPosition = position;
  PlayRate_ShuttleToPosition(ctx, position);
}

void CursorScrub_End(TrackViewContext* ctx, MainTimeline* timeline) {
  if (timeline->scrubPosition != INT32_MIN) PlayRate_EndDrag(ctx, kPartRateSlider);
  timeline->scrubPosition = INT32_MIN;
}
