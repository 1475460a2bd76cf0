/*
 * Turns cursor command ids into moves of the strip's cursor, with or without extending the
 * selection. The handler tests the id against ranges, then works out a target time from the
 * media's frame rate, its length or its markers, or hands the step to the track view. Frame,
 * start, end and marker targets go through one helper that sets the cursor and then scrolls to it.
 * Nothing is kept here between calls: cursor, selection, loop and markers are read from the pane's
 * context.
 */
#include "preview/trimmer/trimmercursorkeys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/markers.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr int kGridStep = 100;
// Times count 100-nanosecond units, so at 25 frames a second one frame is 400000 units long.
constexpr double kUnitsPerSecond = 10000000.0;

bool In(UINT id, UINT first, UINT last) { return id >= first && id <= last; }

// One frame of the media (its video stream's rate; the strip's time format
// without video) on from the time's frame, or back to the frame before.
int64_t FrameStep(TrimmerPane* pane, int64_t time, int direction) {
  MediaStream* video = nullptr;
  Trimmer_GetRowStreams(pane, nullptr, &video);
  const double rate = video && video->frameRate > 0 ? video->frameRate : pane->ctx->timeFormat.frameRate;
  // Without a usable rate the time comes back unchanged and the cursor stays put.
  if (!(rate > 0)) return time;
  const double frames = static_cast<double>(time) * rate / kUnitsPerSecond;
  // At 25 frames a second, 500000 is 1.25 frames: forward gives frame 2 (800000), back gives frame
  // 1 (400000). Back from 0 gives a negative time, which the caller clamps.
  const double frame = direction > 0 ? std::floor(frames + 1e-6) + 1 : std::ceil(frames - 1e-6) - 1;
  return static_cast<int64_t>(std::floor(frame * kUnitsPerSecond / rate + 1e-5));
}

// Only the lower end is held here; a caller that wants the media's end as a limit applies it
// first.
void MoveTo(TrackViewContext* ctx, int64_t time, bool extend) {
  TrackView_SetCursorAndSelection(ctx, std::max<int64_t>(time, 0), 0, extend ? uint32_t{kSelectExtend} : 0u);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

// The nearest marker, region edge or (while looping) loop edge strictly
// after (direction > 0) or before the time; false when there is none.
bool NextTarget(const TrackViewContext* ctx, int64_t time, int direction, int64_t* out) {
  bool found = false;
  int64_t best = 0;
  auto consider = [&](int64_t t) {
    // A target right under the cursor is dropped, or repeating the command would stay on the same
    // marker.
    if (direction > 0 ? t <= time : t >= time) return;
    if (!found || (direction > 0 ? t < best : t > best)) best = t, found = true;
  };
  const tQZLIST* list = ctx->markerList;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
    if (!marker) continue;
    consider(marker->position);
    // A region at 100 with length 50 offers both 100 and 150.
    if (marker->flags & QZMARKER_F_REGION) consider(marker->position + marker->length);
  }
  if ((ctx->state & kStateLoopOn) && ctx->loopLength > 0) {
    consider(ctx->loopStart);
    consider(ctx->loopStart + ctx->loopLength);
  }
  *out = best;
  // The time is 0 when nothing was found, so the result has to be checked first.
  return found;
}

}  // namespace

bool TrimmerCursorKeys_OnCommand(TrimmerPane* pane, UINT id, bool shift) {
  if (!pane) return false;
  TrackViewContext* ctx = pane->ctx;
  const bool extend = (id & 1) != 0 || shift;
  if (In(id, CMD_CURSOR_BY_PIXEL_OR_FRAME_FIRST, CMD_CURSOR_BY_PIXEL_OR_FRAME_LAST)) {
    // Ids run in fours: offsets 0 and 1 move by pixel, 2 and 3 by frame. Offset 6 leaves 2, a
    // frame step.
    const bool frames = (id - CMD_CURSOR_TO_LEFT_BY_PIXEL) % 4 >= 2;
    const int d = id < CMD_CURSOR_TO_RIGHT_BY_PIXEL ? -1 : 1;
    // By the media's own frames while nothing plays; a playing strip steps its transport.
    if (frames && !pane->playing)
      MoveTo(ctx, std::clamp<int64_t>(FrameStep(pane, ctx->cursor, d), 0, Trimmer_MediaLength(pane)), extend);
    else TrackView_NudgeCursor(ctx, d, extend, frames);
    return true;
  }
  if (In(id, CMD_CURSOR_BY_GRID_FIRST, CMD_CURSOR_BY_GRID_LAST)) {
    TrackView_StepCursor(ctx, id < CMD_CURSOR_TO_RIGHT_BY_GRID ? -kGridStep : kGridStep, extend, 1);
    return true;
  }
  if (In(id, CMD_CURSOR_TO_HOME_OR_END_FIRST, CMD_CURSOR_TO_HOME_OR_END_LAST)) {
    MoveTo(ctx, id < CMD_CURSOR_TO_END ? 0 : Trimmer_MediaLength(pane), extend);
    return true;
  }
  if (In(id, CMD_CURSOR_TO_LOOP_EDGE_FIRST, CMD_CURSOR_TO_LOOP_EDGE_LAST)) {
    TrackView_CursorToEdge(ctx, id < CMD_CURSOR_TO_LOOP_END ? -1 : 1, extend, 0);
    return true;
  }
  if (In(id, CMD_CURSOR_BY_MARKER_FIRST, CMD_CURSOR_BY_MARKER_LAST)) {
    int64_t t = 0;
    // With no target that way the cursor stays, yet the command counts as taken.
    if (NextTarget(ctx, ctx->cursor, id < CMD_CURSOR_TO_RIGHT_BY_MARKER ? -1 : 1, &t)) MoveTo(ctx, t, extend);
    return true;
  }
  switch (id) {
    case CMD_CURSOR_TO_CENTER:
      TrackView_ResumeFollowingPlayback(ctx);
      return true;
    case CMD_TRACK_VIEW_SELECT_SWAP_CURSOR:
      if (ctx->selectionLength != 0) {
        // Cursor 200 with length 300 becomes cursor 500 with length -300: the same span, so a
        // second run swaps back.
        TrackView_SetCursorAndSelection(ctx, ctx->cursor + ctx->selectionLength, -ctx->selectionLength, 0);
        TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
      }
      return true;
    default:
      return false;
  }
}
