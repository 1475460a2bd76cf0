/*
 * Holds and changes the edit cursor, the time selection and the loop region of a strip. The
 * selection is a signed length counted from the cursor, so the cursor can sit at either end. The
 * drag, nudge, step and edge functions work out a target and hand it to
 * TrackView_SetCursorAndSelection, which limits it to the timeline, records undo and history,
 * stores it, and then updates loop, playback, caret and screen in that order. Loop changes end in
 * TrackView_SetLoopRegionEx. The history is a small ring that TrackView_SelectionHistoryBack walks
 * backwards.
 */
#include "timeline/view/layout/trackviewcursor.h"

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/services/undorecorder.h"

#include <algorithm>
#include <cwchar>

#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/timelineview.h"
#include "timeline/timequantize.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"

namespace {

// Slots in the ring ctx->history; the read and write positions stay below this number.
constexpr int kHistorySize = 5;
constexpr uint32_t kSettingsNoScrub = 0x1000;
constexpr uint32_t kProjectSelectionChanged = 0x20000000;
constexpr uint32_t kRefreshTransportViews = REFRESH_UI_COMMAND_STATE;
constexpr int kTransportStateChange = 2;
constexpr size_t kLoopTextMax = 80;

bool IsMainTimeline(const TrackViewContext* ctx) { return ctx && ctx == TrackView_Current; }

// A selection change inside an open undo step is part of that step. A
// failure has already cleared the undo history; the user is told.
void RecordTimeSelection(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  if (!project || !project->undoBuffer || project->undoBuffer->depth <= 0) return;
  const HRESULT hr = UndoRecordTimeSelection(project);
  if (FAILED(hr)) QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONERROR, 0, hr, nullptr, 0);
}

int64_t Length(const TrackViewContext* ctx) { return TrackView_GetTimelineLengthOf(ctx); }

// With a timeline of 1000, cursor -50 and length 200 become 0 and 150, and cursor 900 with length
// 300 becomes 900 and 100. A negative length works the same way, since only the two ends are
// limited.
void ClampSelection(const TrackViewContext* ctx, int64_t* cursor, int64_t* length) {
  // Both ends are cut at the timeline, so a span reaching before 0 keeps its far end.
  const int64_t limit = std::max<int64_t>(Length(ctx), 0);
  const int64_t end = std::clamp<int64_t>(TrackView_SaturatingAdd(*cursor, *length), 0, limit);
  *cursor = std::clamp<int64_t>(*cursor, 0, limit);
  *length = end - *cursor;
}

// True while the view moves along with playback; playback with following suspended counts as not
// following.
bool Following(const TrackViewContext* ctx) {
  return (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
}

// Screen columns: left is included, right is not.
struct Span {
  int32_t left, right;
};

Span SelectionSpan(const TrackViewContext* ctx) {
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  const int64_t a = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
  const int64_t b = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
  // An empty selection is only the cursor's position and is not cut to the area here;
  // RepaintSelectionChange does that.
  if (ctx->selectionLength == 0) {
    const int32_t x = TrackView_TimeToX(ctx, ctx->cursor);
    return {x, x};
  }
  const int32_t left = std::max<int32_t>(area.left, TrackView_TimeToX(ctx, a));
  const int32_t right = std::min<int32_t>(area.right, TrackView_TimeToXCeil(ctx, b + 1));
  return {left, std::max(left, right)};
}

// Invalidates only the columns where the old and new spans differ, plus one on each side. Growing
// from 100..200 to 100..260 gives left 199 and right 261; when both ends move, the union of both
// spans is repainted. It has to run after the new selection is stored, because it compares that
// with the span saved by its previous run.
void RepaintSelectionChange(TrackViewContext* ctx) {
  const Span now = SelectionSpan(ctx);
  const Span old = {ctx->selectionX, ctx->selectionX + std::max(ctx->selectionWidth, 1)};
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  int32_t left, right;
  if (now.left == old.left) {
    left = std::min(now.right, old.right) - 1;
    right = std::max(now.right, old.right) + 1;
  } else if (now.right == old.right) {
    left = std::min(now.left, old.left) - 1;
    right = std::max(now.left, old.left) + 1;
  } else {
    left = std::min(now.left, old.left) - 1;
    right = std::max(now.right, old.right) + 1;
  }
  const TrackViewPane& bus = *ctx->panes[kPaneBusRows];
  // The repaint reaches down over the bus rows only in the main timeline and only when that pane
  // has a height.
  const LONG bottom = (IsMainTimeline(ctx) && bus.height > 0) ? bus.rect.bottom : area.bottom;
  RECT r = {std::max<LONG>(left, area.left), area.top, std::min<LONG>(right, area.right), bottom};
  if (ctx->window && r.right > r.left) InvalidateRect(ctx->window, &r, FALSE);
  // Becomes the old span of the next change; without it the next repaint would miss columns that
  // are on screen now.
  ctx->selectionX = now.left;
  ctx->selectionWidth = now.right - now.left;
  ctx->interaction |= kInteractHitStale;
  for (int pane : {kPaneBottomToolbar, kPaneTimeBoxes, kPaneRuler}) TrackView_InvalidatePaneRect(ctx, pane);
  TrackView_InvalidateTimeReadouts(ctx);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshTransportViews);
}

void ScrubPreview(TrackViewContext* ctx) {
  if (ctx->cursor == TrackView_LastScrubPosition) return;
  // Milliseconds to time units of 100 ns: 100 ms become 1,000,000. The cast comes first so the
  // product is computed in 64 bits.
  const int64_t u = int64_t(g_appPrefs.scrubLengthMs) * 10000;
  // Plays at most the last stretch of the move. With a limit of 1,000,000, going from 5,000,000 to
  // 8,000,000 plays 7,000,000 to 8,000,000 forwards; going back plays 6,000,000 to 5,000,000 at
  // rate -1.
  const int64_t c = std::clamp<int64_t>(ctx->cursor - TrackView_LastScrubPosition, -u, u);
  const double rate = c >= 0 ? 1.0 : -1.0;
  if (ctx->transport) {
    if (ctx->transport->Stop) ctx->transport->Stop(ctx, 0);
    if (ctx->transport->PlayRange) ctx->transport->PlayRange(ctx, ctx->cursor - c, ctx->cursor, -1, -1, 0, rate);
  }
  // TrackView_OnScrubTimer stops the preview when this runs out. The minimum of 1 covers a length
  // setting of 0 or less.
  if (ctx->window) SetTimer(ctx->window, kTimerScrubEnd, std::max(g_appPrefs.scrubLengthMs, 1), nullptr);
  TrackView_LastScrubPosition = ctx->cursor;
}

void ApplyHistoryEntry(TrackViewContext* ctx, int entry) {
  // Copied by value, because the call below works on the same context and its history.
  const TrackViewSelection s = ctx->history[entry];
  if (s.length != 0) TrackView_SetCursorAndSelection(ctx, s.cursor, s.length, 0xa1);
}

}  // namespace

int64_t TrackView_GetCursorTime(const TrackViewContext* ctx) { return ctx ? ctx->cursor : 0; }

int64_t TrackView_GetProjectCursorTime(const TrackViewContext* ctx) {
  return ctx && ctx->project ? ctx->cursor : 0;
}

// While following, this is the play position rounded to a frame; otherwise, also during suspended
// playback, it is the edit cursor.
int64_t TrackView_GetCurrentTime(const TrackViewContext* ctx) {
  if (!ctx) return 0;
  if (Following(ctx)) return TrackView_QuantizeToFrame(ctx, ctx->playPosition);
  return ctx->cursor;
}

// Unlike TrackView_GetCurrentTime this gives the play position whenever playback runs, suspended
// or not, and does not round it.
int64_t TrackView_GetPositionForDisplay(TrackViewContext* ctx, uint32_t* word) {
  if (!ctx) return 0;
  const int64_t time = (ctx->state & kStatePlaying) ? ctx->playPosition : ctx->cursor;
  if (word) {
    *word = 0;
    if (ctx->host && ctx->host->GetDisplayState) ctx->host->GetDisplayState(ctx, time, word);
  }
  return time;
}

void TrackView_FormatPosition(const TrackViewContext* ctx, int64_t time, wchar_t* out, size_t capacity) {
  if (!out || !capacity) return;
  out[0] = 0;
  if (!ctx) return;
  // When the CD text cannot be made, for instance because the project has no CD tracks, the
  // general formatter below takes over.
  if (ctx->timeFormat.timeFormat == kTimeFormatCdTime && TrackView_FormatCdPosition(ctx, time, out, capacity)) return;
  QzNanoTimeToText(&ctx->timeFormat, time, out, capacity);
}

void TrackView_GetCursorAndSelectionLength(const TrackViewContext* ctx, int64_t* cursor, int64_t* length) {
  if (cursor) *cursor = ctx ? ctx->cursor : 0;
  if (length) *length = ctx ? ctx->selectionLength : 0;
}

// Returns the selection with its start first and a length that is not negative: cursor 500 with
// length -200 gives 300 and 200. A part before 0 is cut off, so cursor 100 with length -150 gives
// 0 and 100.
void TrackView_GetSelection(const TrackViewContext* ctx, int64_t* start, int64_t* length) {
  int64_t s = 0, l = 0;
  if (ctx) {
    s = ctx->selectionLength < 0 ? ctx->cursor + ctx->selectionLength : ctx->cursor;
    l = ctx->selectionLength < 0 ? -ctx->selectionLength : ctx->selectionLength;
    if (s < 0) {
      l = std::max<int64_t>(0, l + s);
      s = 0;
    }
  }
  if (start) *start = s;
  if (length) *length = l;
}

void TrackView_SetCursorAndSelection(TrackViewContext* ctx, int64_t cursor, int64_t length, uint32_t flags) {
  if (!ctx) return;
  const int loopSetting = g_appPrefs.editing.loopRegionLink;
  // The preference overrides the caller: at 0 the loop never follows, at any other value the flag
  // is set even if the caller left it out.
  if (loopSetting)
    flags |= kSelectLoopFollows;
  else
    flags &= ~kSelectLoopFollows;
  if (ctx->settings && (*ctx->settings & kSettingsNoScrub)) flags &= ~kSelectScrub;
  const int64_t limit = std::max<int64_t>(Length(ctx), 0);
  // Extending ignores the length passed in and keeps the end opposite the cursor. With cursor 300
  // and length 200 that end is 500, so moving to 450 gives length 50 and moving to 700 gives -200.
  if (flags & kSelectExtend) {
    const int64_t farEnd = std::clamp<int64_t>(ctx->cursor + ctx->selectionLength, 0, limit);
    cursor = std::clamp<int64_t>(cursor, 0, limit);
    length = farEnd - cursor;
  }
  ClampSelection(ctx, &cursor, &length);
  // The host may change both values, so they are limited to the timeline once more.
  if (ctx->host && ctx->host->FilterSelection) {
    ctx->host->FilterSelection(ctx, &cursor, &length);
    ClampSelection(ctx, &cursor, &length);
  }
  bool changed = cursor != ctx->cursor || length != ctx->selectionLength;
  // During playback an unchanged position still goes on, because it may have to move or suspend
  // playback. Otherwise the host alone is told, and not in the middle of a drag.
  if (!changed && !(ctx->state & kStatePlaying)) {
    if (ctx->host && ctx->host->OnCursorSet && !(ctx->state & kStateDragSelecting)) ctx->host->OnCursorSet(ctx, flags);
    return;
  }
  // Runs before the new values are stored, so the undo record is made while the old selection is
  // still in place.
  if (IsMainTimeline(ctx)) RecordTimeSelection(ctx);
  const bool hasFocus = ctx->window && GetFocus() == ctx->window;
  bool blinkStopped = false;
  if (hasFocus && (ctx->focusPane == kPaneEventArea || ctx->focusPane == kPaneBusRows))
  {
    TrackView_StopCaretBlink(ctx);
    blinkStopped = true;
  }
  // History takes the outgoing selection, so it too comes before the store. With
  // kSelectHistoryOnce only the first call of a run records and disarms; a call without that flag
  // records and arms again.
  if (!(flags & kSelectNoHistory)) {
    if (flags & kSelectHistoryOnce) {
      if (ctx->historyArmed) {
        TrackView_RecordSelectionHistory(ctx, 0);
        ctx->historyArmed = 0;
      }
    } else {
      TrackView_RecordSelectionHistory(ctx, 1);
      ctx->historyArmed = 1;
    }
  }
  // Read before the store below; the loop step needs to know whether the previous selection was
  // empty.
  const bool oldEmpty = ctx->selectionLength == 0;
  ctx->cursor = cursor;
  ctx->selectionLength = length;
  if (IsMainTimeline(ctx)) Timeline_SetTimeSelection(cursor, length);
  if (changed && ctx->host && ctx->host->OnCursorSet) ctx->host->OnCursorSet(ctx, flags);
  // With setting 1 an empty selection leaves the loop as it is; with setting 2 the loop becomes
  // empty too.
  if ((flags & kSelectLoopFollows) && (length != 0 || loopSetting == 2))
    TrackView_SetLoopRegionEx(ctx, cursor, length, oldEmpty && loopSetting == 1);
  if (ctx->state & kStatePlaying) {
    // A jump resumes following and plays from the new cursor, unless the caller asked to respect a
    // suspended state. Without a jump, following is suspended so the view does not run away from
    // the cursor, except with kSelectKeepFollowing.
    if (flags & kSelectJumpPlayback) {
      if (!(flags & kSelectJumpUnlessSuspended) || !(ctx->state & kStateFollowSuspended)) {
        ctx->state &= ~kStateFollowSuspended;
        ctx->state |= kStateFollowJumpPending;
        if (ctx->transport && ctx->transport->PlayFrom) ctx->transport->PlayFrom(ctx, cursor);
      }
    } else if (!(flags & kSelectKeepFollowing)) {
      ctx->state |= kStateFollowSuspended;
      if (ctx->transport && ctx->transport->PlayFrom) ctx->transport->PlayFrom(ctx, -1);
    }
  }
  if (flags & kSelectScrub) ScrubPreview(ctx);
  // Restarted only if it was stopped above, and last, so the caret appears at the new position.
  if (blinkStopped && !Following(ctx)) TrackView_StartCaretBlink(ctx);
  if (changed) {
    RepaintSelectionChange(ctx);
  } else {
    // Reached only during playback with the same position and length: there is no difference
    // between spans to work from, so whole panes are repainted.
    TrackView_InvalidatePaneRect(ctx, kPaneEventArea);
    for (int pane : {kPaneBusRows, kPaneBottomToolbar, kPaneTimeBoxes}) TrackView_InvalidatePaneRect(ctx, pane);
    TrackView_InvalidateTimeReadouts(ctx);
  }
  if (IsMainTimeline(ctx)) Project_SetChanged(ctx->project, kProjectSelectionChanged);
}

void TrackView_MoveCursor(TrackViewContext* ctx, int64_t time, uint32_t flags) {
  if (!ctx) return;
  // Snapping needs both the user's setting and the caller's flag. The length 0 passed on collapses
  // the selection unless flags hold kSelectExtend.
  if (g_trackViewSettings.snapCursorToGrid && (flags & kSelectSnapToGrid)) time = TrackView_SnapToGridIfNear(ctx, time);
  TrackView_SetCursorAndSelection(ctx, time, 0, flags);
}

void TrackView_SetSelection(TrackViewContext* ctx, int64_t cursor, int64_t length) {
  TrackView_SetCursorAndSelection(ctx, cursor, length, kSelectLoopFollows | kSelectJumpPlayback);
}

// Selects the same span as TrackView_SetSelection but leaves the cursor at its end: start 300 and
// length 200 are stored as cursor 500 and length -200.
void TrackView_SetSelectionFromEnd(TrackViewContext* ctx, int64_t start, int64_t length) {
  if (length == 0)
    TrackView_SetCursorAndSelection(ctx, start, 0, kSelectLoopFollows | kSelectJumpPlayback);
  else
    TrackView_SetCursorAndSelection(ctx, start + length, -length, kSelectLoopFollows | kSelectJumpPlayback);
}

// Cursor 300 with length 200 becomes 500 with -200: the same span, with the cursor at its other
// end.
void TrackView_SwapSelectionEnds(TrackViewContext* ctx) {
  if (!ctx || ctx->selectionLength == 0) return;
  TrackView_SetCursorAndSelection(ctx, ctx->cursor + ctx->selectionLength, -ctx->selectionLength, kSelectJumpPlayback);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

void TrackView_BeginDragSelect(TrackViewContext* ctx, int betweenMarkers, int x, int part) {
  if (!ctx) return;
  // Marker edges belong to the marker bars; without them a drag between
  // markers spans the whole timeline.
  if (betweenMarkers)
    ctx->state |= kStateDragBetweenMarkers;
  else
    ctx->state &= ~kStateDragBetweenMarkers;
  ctx->state |= kStateDragSelecting;
  int64_t cursor, length = 0;
  const int64_t a = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
  const int64_t b = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
  if (betweenMarkers) {
    ctx->dragAnchor = TrackView_XToTime(ctx, x);
    cursor = 0;
    length = Length(ctx);
  } else if (part == kDragPartStartEdge) {
    // Dragging the start edge holds the later end still, and dragging the end edge holds the
    // earlier one. The cursor goes to the edge under the mouse.
    ctx->dragAnchor = b;
    cursor = a;
    length = b - a;
  } else if (part == kDragPartEndEdge) {
    ctx->dragAnchor = a;
    cursor = b;
    length = a - b;
  } else {
    ctx->dragAnchor = std::clamp<int64_t>(TrackView_SnapToGridIfNear(ctx, TrackView_XToTime(ctx, x)), 0, Length(ctx));
    cursor = ctx->dragAnchor;
  }
  // Saved before the call below, which may already move the loop; TrackView_CancelDragSelect puts
  // these values back.
  ctx->savedLoopStart = ctx->loopStart;
  ctx->savedLoopLength = ctx->loopLength;
  // No kSelectNoHistory here, so the selection from before the drag enters the history; the moves
  // that follow add the flag and store nothing.
  TrackView_SetCursorAndSelection(ctx, cursor, length, kSelectLoopFollows);
}

void TrackView_DragSelectTo(TrackViewContext* ctx, int x, int /*y*/, int final) {
  if (!ctx) return;
  const uint32_t flags = kSelectLoopFollows | kSelectNoHistory | (final ? kSelectJumpPlayback : 0);
  if (ctx->state & kStateDragBetweenMarkers) {
    TrackView_SetCursorAndSelection(ctx, 0, Length(ctx), flags);
    return;
  }
  int64_t t = TrackView_XToTime(ctx, x);
  // Holding Shift turns snapping off for this move.
  if (!(GetKeyState(VK_SHIFT) & 0x8000)) t = TrackView_SnapToGridIfNear(ctx, t);
  t = std::clamp<int64_t>(t, 0, std::max<int64_t>(Length(ctx), 0));
  // The cursor follows the mouse and the length points back to the anchor: anchor 400 with the
  // mouse at 250 gives 250 and 150, with the mouse at 600 it gives 600 and -200.
  TrackView_SetCursorAndSelection(ctx, t, ctx->dragAnchor - t, flags);
}

void TrackView_EndDragSelect(TrackViewContext* ctx, int x, int y) {
  if (!ctx) return;
  // Cleared before the last move, so the host hears of the cursor even if nothing changes.
  // kStateDragBetweenMarkers is cleared after it, because that move still reads it.
  ctx->state &= ~kStateDragSelecting;
  TrackView_DragSelectTo(ctx, x, y, 1);
  ctx->state &= ~kStateDragBetweenMarkers;
}

void TrackView_CancelDragSelect(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->state &= ~(kStateDragSelecting | kStateDragBetweenMarkers);
  TrackView_SetCursorAndSelection(ctx, ctx->cursor, 0, kSelectLoopFollows | kSelectJumpPlayback);
  // Under this setting the drag's selections had overwritten the loop region.
  if (g_appPrefs.editing.loopRegionLink == 1)
    TrackView_SetLoopRegionEx(ctx, ctx->savedLoopStart, ctx->savedLoopLength, 1);
}

// Stores the current selection unless it is empty or already in the ring. The ring fills slots 0
// to 4; the sixth entry then replaces slot 0 and the write position moves to 1.
void TrackView_RecordSelectionHistory(TrackViewContext* ctx, int resetRead) {
  if (!ctx || ctx->selectionLength == 0) return;
  for (int i = 0; i < ctx->historyCount; ++i)
    if (ctx->history[i].cursor == ctx->cursor && ctx->history[i].length == ctx->selectionLength) return;
  if (ctx->historyCount < kHistorySize) ++ctx->historyCount;
  ctx->history[ctx->historyWrite] = {ctx->cursor, ctx->selectionLength};
  if (resetRead) ctx->historyRead = ctx->historyWrite;
  ctx->historyWrite = (ctx->historyWrite + 1) % kHistorySize;
}

void TrackView_ClearSelectionHistory(TrackViewContext* ctx) {
  if (!ctx) return;
  // The old entries stay in memory, but a count of 0 hides them.
  ctx->historyRead = ctx->historyCount = ctx->historyArmed = ctx->historyWrite = 0;
}

void TrackView_SelectionHistoryBack(TrackViewContext* ctx) {
  if (!ctx || ctx->historyCount == 0) return;
  int entry, c;
  // Armed, the walk starts at the newest entry. With three entries, read 2 and write 3: c = 4, d =
  // 3, entry 2 is applied and the read position becomes 1. With a full ring, read 4 and write 0, d
  // is 0 and equals the write position, so entry 4 is chosen. Unarmed, the walk goes on from the
  // read position and wraps after the oldest slot.
  if (ctx->historyArmed) {
    c = std::min(ctx->historyCount + 1, kHistorySize);
    const int d = (ctx->historyRead + 1) % c;
    entry = d - 1;
    if (ctx->historyCount > 4 || ctx->historyCount != d) entry = d == ctx->historyWrite ? (d - 1 + c) % c : d;
  } else {
    entry = ctx->historyRead;
    c = ctx->historyCount;
  }
  if (entry < 0 || entry >= kHistorySize) return;
  ctx->historyRead = (entry + c - 1) % c;
  ApplyHistoryEntry(ctx, entry);
}

void TrackView_NudgeCursor(TrackViewContext* ctx, int n, int extend, int byFrames) {
  if (!ctx || n == 0) return;
  // While following, the transport steps instead of the cursor, and kStateStepping holds back
  // further calls while it is set.
  if (Following(ctx)) {
    if (!(ctx->state & kStateStepping)) {
      ctx->state |= kStateStepping;
      if (ctx->transport && ctx->transport->Step) ctx->transport->Step(ctx, n > 0);
    }
    return;
  }
  int64_t time = TrackView_GetCurrentTime(ctx);
  int64_t stepped = 0;
  if (byFrames && TrackView_StepVideoFrames(ctx, time, n, &stepped)) {
    stepped = std::clamp<int64_t>(stepped, 0, std::max<int64_t>(Length(ctx), 0));
    TrackView_SetCursorAndSelection(ctx, stepped, 0, extend ? kSelectExtend : 0);
    TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
    return;
  }
  // The time one pixel covers: 10,000,000 units across 1000 pixels give a step of 10,000.
  int64_t step = ctx->visibleDuration / std::max(ctx->width, 1);
  if (byFrames) {
    step = 0;
    TrackView_AlignToVideoFrames(ctx, &time, &step);
  } else if (ctx->frameQuantum != 0.0) {
    TrackView_AlignToVideoFrames(ctx, &time, &step);
  }
  // Zoomed in far enough the step would be 0, so it is at least one unit.
  if (step < 2) step = 1;
  int64_t target = TrackView_QuantizeToFrame(ctx, TrackView_SaturatingAdd(time, n * step));
  target = std::clamp<int64_t>(target, 0, std::max<int64_t>(Length(ctx), 0));
  TrackView_SetCursorAndSelection(ctx, target, 0, extend ? kSelectExtend : 0);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

void TrackView_StepCursor(TrackViewContext* ctx, int n, int extend, int follow) {
  if (!ctx) return;
  int64_t base = ctx->cursor;
  if (Following(ctx))
    base = ctx->transport && ctx->transport->GetPosition ? ctx->transport->GetPosition(ctx) : ctx->playPosition;
  int64_t t;
  if (ctx->gridSpacing <= 1.0) {
    // Without a usable grid, n counts thousandths of the visible range: n = 10 at 10,000,000
    // visible units moves 100,000.
    t = base + TrackView_Round(static_cast<double>(ctx->visibleDuration) * n * 0.001);
  } else {
    // Integer division: every full ten in n moves one pixel before the next grid line is sought.
    // For n from -9 to 9 this adds nothing, and the step goes to the neighbouring line.
    t = base + TrackView_Round(static_cast<double>(ctx->visibleDuration) * (n / 10) / std::max(ctx->width, 1));
    if (n < 0) t = TrackView_PreviousGridLine(ctx, t);
    if (n > 0) t = TrackView_NextGridLine(ctx, t);
  }
  if (ctx->frameQuantum != 0.0) t = TimeQuantize_ToFrame(t, ctx->frameQuantum);
  t = TrackView_QuantizeToFrame(ctx, t);
  // Rounding to frames can bring a small step back to where it began, so the cursor then moves one
  // whole frame: at 25 frames per second, 10,000,000 / 25 = 400,000 units.
  if (t == base && n != 0 && ctx->frameQuantum > 0.0) {
    const int64_t frame = static_cast<int64_t>(1e7 / ctx->frameQuantum + 0.5);
    t = TimeQuantize_ToFrame(n > 0 ? base + frame : base - frame, ctx->frameQuantum);
  }
  uint32_t flags = (extend ? kSelectExtend : 0) | (follow ? kSelectJumpPlayback : 0);
  TrackView_SetCursorAndSelection(ctx, t, 0, flags);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

void TrackView_CursorToEdge(TrackViewContext* ctx, int direction, int extend, int whole) {
  if (!ctx) return;
  int64_t target;
  int64_t keptLength = 0;
  // The first case that applies sets the edges: the whole project, the selection, an active loop
  // that is not empty, or the visible range.
  if (whole) {
    const int64_t end = ctx->project ? ctx->project->length : Length(ctx);
    target = direction < 0 ? 0 : end;
  } else if (ctx->selectionLength != 0) {
    const int64_t a = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t b = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
    target = direction < 0 ? a : b;
    // Going to the other end keeps the span: cursor 300 with length 200 moves to 500 with -200. If
    // the cursor is already at that edge, the length stays 0 and the selection collapses.
    if (target != ctx->cursor) keptLength = -ctx->selectionLength;
  } else if ((ctx->state & kStateLoopOn) && ctx->loopLength != 0) {
    target = direction < 0 ? ctx->loopStart : ctx->loopStart + ctx->loopLength;
  } else {
    target = direction < 0 ? ctx->visibleStart : ctx->visibleStart + ctx->visibleDuration - 1;
  }
  target = TrackView_QuantizeToFrame(ctx, target);
  TrackView_SetCursorAndSelection(ctx, target, extend ? 0 : keptLength,
                                  extend ? (kSelectExtend | kSelectJumpPlayback) : kSelectJumpPlayback);
  TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
}

void TrackView_SetLoopRegionEx(TrackViewContext* ctx, int64_t start, int64_t length, int repaintEventArea) {
  if (!ctx) return;
  // A negative length is turned round, so 500 with -200 is stored as 300 with 200. This comes
  // before the comparison, so the same region given backwards counts as no change.
  if (length < 0) {
    start += length;
    length = -length;
  }
  if (start == ctx->loopStart && length == ctx->loopLength) return;
  ctx->loopStart = start;
  ctx->loopLength = length;
  if (ctx->host && ctx->host->OnLoopChanged) ctx->host->OnLoopChanged(ctx, 0);
  TrackView_Invalidate(ctx, repaintEventArea ? kBandsLoopWithEvents : kBandsLoopOnly);
}

void TrackView_SetLoopRegion(TrackViewContext* ctx, int64_t start, int64_t length) {
  TrackView_SetLoopRegionEx(ctx, start, length, 1);
}

// Reads two decimal numbers, start and length, as in "1000;500". Text beyond 80 characters is cut
// off.
HRESULT TrackView_SetLoopRegionFromText(const wchar_t* text) {
  if (!text) return E_INVALIDARG;
  if (!App_CurrentProject) return E_FAIL;
  wchar_t buffer[kLoopTextMax + 1];
  wcsncpy(buffer, text, kLoopTextMax);
  // wcsncpy writes no terminator when the text fills all 80 places.
  buffer[kLoopTextMax] = 0;
  wchar_t* separator = wcschr(buffer, L';');
  if (!separator) return E_INVALIDARG;
  *separator = 0;
  wchar_t* end1 = nullptr;
  wchar_t* end2 = nullptr;
  const long long first = wcstoll(buffer, &end1, 10);
  const long long second = wcstoll(separator + 1, &end2, 10);
  // An end pointer that has not moved means there was no number on that side of the semicolon.
  if (end1 == buffer || end2 == separator + 1) return E_INVALIDARG;
  auto* main = static_cast<TrackViewContext*>(TrackView_Current);
  if (main) TrackView_SetLoopRegion(main, first, second);
  return S_OK;
}

void TrackView_ToggleLoop(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->state ^= kStateLoopOn;
  // The 1 marks a switch of the loop on or off; TrackView_SetLoopRegionEx passes 0 for a moved
  // region.
  if (ctx->host && ctx->host->OnLoopChanged) ctx->host->OnLoopChanged(ctx, 1);
  TrackView_InvalidateAll(ctx, 0);
  ControlSurface_NotifyChange(kTransportStateChange, 0, 0, nullptr);
}

int TrackView_IsLoopOn(const TrackViewContext* ctx) { return ctx && (ctx->state & kStateLoopOn) ? 1 : 0; }

void TrackView_OnScrubTimer(TrackViewContext* ctx) {
  // Windows timers repeat, so this one is removed as soon as it has ended the preview.
  if (ctx->window) KillTimer(ctx->window, kTimerScrubEnd);
  if (ctx->transport && ctx->transport->Stop) ctx->transport->Stop(ctx, 0);
}
