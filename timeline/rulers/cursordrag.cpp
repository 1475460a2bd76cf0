/*
 * Turns mouse messages in empty pane space into a cursor position or a time selection, and sets
 * the ends of the selection or loop region for Mark In and Mark Out. A plain press in
 * Timeline_ClickSelect leaves a pending click; moving past the threshold turns it into a selection
 * drag, and releasing before that places the cursor. Selections carry a signed length from the
 * cursor, so cursor 400 with length -300 covers 100 to 400. g_click holds what must survive
 * between messages: the double-click history, the span a double-click started with and the values
 * a cancel restores.
 */
#include "timeline/rulers/cursordrag.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "framework/appprefs.h"
#include "model/core/projectaccessors.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/rulers/markerripple.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewsettings.h"

namespace {

// Auto-scroll of these drags: horizontal, repainting at every step.
constexpr uint32_t kDragAutoScrollFlags = kAutoHorizontal | kAutoUpdateEachStep;
constexpr int kRightEdgeInset = 5;
constexpr uint32_t kSelectMarkKeep = kSelectNoHistory | kSelectLoopFollows;
constexpr uint32_t kSelectMarkShow = kSelectLoopFollows | kSelectJumpPlayback;

// One drag at a time runs in the whole program.
struct ClickState {
  bool doubleClick = false;  // the current press is a double-click
  bool tripleClick = false;
  // Set by a double-click and used up by the next plain press, which is the one press that can
  // count as a triple click.
  bool lastDoubleValid = false;
  LONG lastDoubleTime = 0;
  POINT lastDoublePoint{0, 0};
  // A double-click selection spans the snap points around its press.
  bool spanSelect = false;
  // The span under the double-click itself; it stays fixed during the drag, so the selection never
  // shrinks below it.
  int64_t spanStart = 0, spanEnd = 0;
  // What cancelling a selection drag puts back.
  int64_t savedCursor = 0, savedLength = 0;
  int64_t savedLoopStart = 0, savedLoopLength = 0;
};
ClickState g_click;


int64_t ProjectLength(const TrackViewContext* ctx) {
  return ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
}

// A press in Timeline_ClickSelect sets kStateFollowSuspended, so after a click during playback the
// edit time is the cursor again and not the play position.
bool PlayingAndFollowing(const TrackViewContext* ctx) {
  return (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
}

// The pane grown by its height above and below, its right edge pulled in.
RECT DragZone(const TrackViewPane* pane) {
  // A pane from y 100 to 120 gets a zone from 80 to 140, so a pointer that strays a little up or
  // down is still inside it.
  const int h = pane->height;
  return {pane->rect.left, pane->rect.top - h, pane->rect.left + pane->width - kRightEdgeInset,
          pane->rect.top + 2 * h};
}

void CheckEdgeScroll(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  if (!pane) return;
  const RECT zone = DragZone(pane);
  TrackView_CheckAutoScroll(ctx, x, y, &zone, nullptr, kDragAutoScrollFlags);
}

// Paints at once: WM_PAINT waits until the queue has no other input, so a steady run of mouse
// moves would hold the drawing back.
void Update(TrackViewContext* ctx) {
  if (ctx->window) UpdateWindow(ctx->window);
}

// The snap points on either side of t: [previous or 0, next or the end).
void SnapSpan(TrackViewContext* ctx, int64_t t, int64_t* start, int64_t* end) {
  // Searching backwards from t + 1 lets a snap point lying exactly on t be the start of the span.
  int index = -1;
  *start = MarkerBar_FindSnapPoint(ctx, t + 1, -1, &index);
  *end = MarkerBar_FindSnapPoint(ctx, t, 1, &index);
  // With no later point the span becomes empty instead of getting a negative length.
  if (*end <= *start) *end = *start;
}

void SpanTo(TrackViewContext* ctx, int x, uint32_t flags) {
  int64_t a = 0, b = 0;
  SnapSpan(ctx, std::max<int64_t>(TrackView_XToTime(ctx, x), 0), &a, &b);
  const int64_t start = std::min(a, g_click.spanStart), end = std::max(b, g_click.spanEnd);
  // The cursor goes to the end nearer the mouse. With a first span of 100 to 200, a pointer in 300
  // to 400 gives cursor 400 and length -300; a pointer in 0 to 50 gives cursor 0 and length 200.
  if (a < g_click.spanStart) TrackView_SetCursorAndSelection(ctx, start, end - start, flags);
  else TrackView_SetCursorAndSelection(ctx, end, start - end, flags);
}

void EndMouse(TrackViewContext* ctx) {
  // The mode is cleared first because ReleaseCapture sends WM_CAPTURECHANGED before it returns,
  // and that message must find no drag running.
  ctx->dragMode = 0;
  TimelineEditing_ClearSnapIndicator(ctx);
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
}

}  // namespace

bool Timeline_InCursorDrag(const TrackViewContext* ctx) {
  return ctx && (ctx->dragMode == kDragModePendingClick || ctx->dragMode == kDragModeTimeSelection ||
                 ctx->dragMode == kDragModeCursor);
}

void Timeline_BeginCursorDrag(TrackViewContext* ctx, WPARAM keys, int x, int y, uint32_t part) {
  // The cursor itself is dragged only when the preference allows it, nothing is selected and the
  // press was on an edge part; any other press draws a selection.
  if (!g_appPrefs.general.dragEditCursor || ctx->selectionLength != 0 ||
      (part != kDragPartStartEdge && part != kDragPartEndEdge)) {
    Timeline_BeginTimeSelectionDrag(ctx, keys, x, y, part);
    return;
  }
  ctx->dragMode = kDragModeCursor;
  if (!g_click.doubleClick) SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
}

LRESULT Timeline_DragCursor(TrackViewContext* ctx, TrackViewPane* pane, WPARAM keys, int x, int y) {
  int64_t t = TrackView_XToTime(ctx, x);
  const POINT point{x, y};
  t = TimelineEditing_SnapTime(ctx, (keys & MK_SHIFT) ? 0 : 1, &point, t);
  // Length 0 and no flags: the drag moves a bare cursor.
  TrackView_SetCursorAndSelection(ctx, t, 0, 0);
  CheckEdgeScroll(ctx, pane, x, y);
  Update(ctx);
  return 0;
}

// Each drag step has already set the cursor, so just the scrolling has to stop; the drag mode and
// the capture are left to the caller.
void Timeline_EndCursorDrag(TrackViewContext* ctx, TrackViewPane*, int, int, bool) { TrackView_StopAutoScroll(ctx); }

void Timeline_BeginTimeSelectionDrag(TrackViewContext* ctx, WPARAM keys, int x, int, uint32_t part) {
  ctx->dragMode = kDragModeTimeSelection;
  if (!g_click.doubleClick) SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  // Saved before the first change to the selection, since both paths below alter it and a cancel
  // must get back to this state.
  g_click.savedCursor = ctx->cursor;
  g_click.savedLength = ctx->selectionLength;
  g_click.savedLoopStart = ctx->loopStart;
  g_click.savedLoopLength = ctx->loopLength;
  g_click.spanSelect = false;
  if (g_click.doubleClick) {
    // A double-click selects between the neighbouring snap points; dragging on
    // widens the selection by whole spans.
    g_click.spanSelect = true;
    SnapSpan(ctx, std::max<int64_t>(TrackView_XToTime(ctx, x), 0), &g_click.spanStart, &g_click.spanEnd);
    // This path does not go through TrackView_BeginDragSelect, so it sets the state bit itself;
    // Timeline_EndTimeSelectionDrag clears it again.
    ctx->state |= kStateDragSelecting;
    TrackView_SetCursorAndSelection(ctx, g_click.spanStart, g_click.spanEnd - g_click.spanStart, kSelectLoopFollows);
    return;
  }
  const bool extend = (keys & MK_SHIFT) != 0 && part != kDragPartStartEdge && part != kDragPartEndEdge;
  // The end opposite the cursor, read before the drag select begins: cursor 500 with length -200
  // gives the anchor 300.
  const int64_t anchor = ctx->cursor + ctx->selectionLength;
  TrackView_BeginDragSelect(ctx, 0, x, static_cast<int>(part));
  if (extend) {
    // Shift keeps the selection's anchor and moves its free end to the press.
    ctx->dragAnchor = anchor;
    TrackView_DragSelectTo(ctx, x, 0, 0);
  }
}

void Timeline_DragTimeSelection(TrackViewContext* ctx, TrackViewPane* pane, WPARAM, int x, int y) {
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  if (g_click.spanSelect) SpanTo(ctx, x, kSelectLoopFollows | kSelectNoHistory);
  else TrackView_DragSelectTo(ctx, x, y, 0);
  CheckEdgeScroll(ctx, pane, x, y);
  Update(ctx);
}

void Timeline_EndTimeSelectionDrag(TrackViewContext* ctx, TrackViewPane*, int x, int y, bool cancel) {
  if (cancel) {
    TrackView_CancelDragSelect(ctx);
    // Runs after the drag select is cancelled, so the saved values are the last ones written.
    TrackView_SetCursorAndSelection(ctx, g_click.savedCursor, g_click.savedLength, kSelectNoHistory);
    if (g_appPrefs.editing.loopRegionLink == 1)
      TrackView_SetLoopRegionEx(ctx, g_click.savedLoopStart, g_click.savedLoopLength, 1);
  } else if (g_click.spanSelect) {
    // A span drag has no TrackView_EndDragSelect to clear these bits. The final SpanTo leaves out
    // kSelectNoHistory, which the steps during the drag pass.
    ctx->state &= ~(kStateDragSelecting | kStateDragBetweenMarkers);
    SpanTo(ctx, x, kSelectLoopFollows | kSelectJumpPlayback);
  } else {
    TrackView_EndDragSelect(ctx, x, y);
  }
  g_click.spanSelect = false;
  TrackView_StopAutoScroll(ctx);
}

LRESULT Timeline_ClickSelect(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const bool captured = ctx->window && GetCapture() == ctx->window;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A further press during a running drag is ignored, so it cannot overwrite the drag's start
      // point.
      if (ctx->dragMode != 0) return 0;
      ctx->state |= kStateFollowSuspended;
      g_click.doubleClick = message == WM_LBUTTONDBLCLK;
      g_click.tripleClick = false;
      const LONG now = GetMessageTime();
      if (g_click.doubleClick) {
        g_click.lastDoubleValid = true;
        g_click.lastDoubleTime = now;
        g_click.lastDoublePoint = {x, y};
      } else if (g_click.lastDoubleValid) {
        // Windows reports no triple click, so it is worked out here: a double-click at time 1000
        // and a press at 1300 are 300 ms apart, which counts while the double-click time is 500 ms
        // and the pointer has hardly moved.
        const bool soon = static_cast<DWORD>(now - g_click.lastDoubleTime) <= GetDoubleClickTime();
        const bool close = std::abs(x - g_click.lastDoublePoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                          std::abs(y - g_click.lastDoublePoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
        g_click.tripleClick = soon && close;
        g_click.lastDoubleValid = false;
      }
      ctx->dragAnchor = TrackView_XToTime(ctx, x);
      ctx->dragStartX = ctx->lastDragX = x;
      ctx->dragStartY = ctx->lastDragY = y;
      const uint32_t part = ctx->hitCode & 0xFFFF;
      // Selecting everything starts no drag and takes no capture; the release that follows finds
      // mode 0 and just cleans up.
      if (g_click.tripleClick || (g_click.doubleClick && (wparam & MK_CONTROL))) {
        TrackView_SetSelection(ctx, 0, ProjectLength(ctx));
      } else if (g_click.doubleClick) {
        Timeline_BeginTimeSelectionDrag(ctx, wparam, x, y, part);
        if (ctx->window) SetCapture(ctx->window);
      } else {
        // Click or drag is still open here; the capture makes sure the release arrives even
        // outside the window.
        ctx->dragMode = kDragModePendingClick;
        if (ctx->window) SetCapture(ctx->window);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!captured) return 0;
      if (ctx->dragMode == kDragModePendingClick) {
        // Only sideways movement counts. With a threshold of 4, a press at 100 stays a click up to
        // 104; at 105 the selection begins at 100, where the press was, and the drag call below
        // extends it to 105.
        if (std::abs(x - ctx->dragStartX) <= ctx->dragThresholdX) return 0;
        Timeline_BeginTimeSelectionDrag(ctx, wparam, ctx->dragStartX, ctx->dragStartY, ctx->hitCode & 0xFFFF);
      }
      if (ctx->dragMode == kDragModeTimeSelection) Timeline_DragTimeSelection(ctx, pane, wparam, x, y);
      return 0;
    case WM_LBUTTONUP:
      if (ctx->dragMode == kDragModePendingClick) {
        const POINT point{x, y};
        const int64_t t = TimelineEditing_SnapTime(ctx, 1, &point, TrackView_XToTime(ctx, x));
        if (!g_click.doubleClick)
          TrackView_MoveCursor(ctx, t, (wparam & MK_SHIFT) ? (kSelectJumpPlayback | kSelectExtend) : kSelectJumpPlayback);
      } else if (ctx->dragMode == kDragModeTimeSelection) {
        Timeline_EndTimeSelectionDrag(ctx, pane, x, y, false);
      }
      EndMouse(ctx);
      return 0;
    case WM_CANCELMODE:
      if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, x, y, true);
      EndMouse(ctx);
      return 0;
    case kMsgAutoScrollTick:
      // While the pointer rests outside the pane no mouse moves arrive, so each scroll tick
      // extends the selection over the newly shown time.
      if (captured && ctx->dragMode == kDragModeTimeSelection) {
        const TrackViewPane* area = ctx->panes[kPaneEventArea];
        // Holds the free end at the visible edge: an area from 200 with width 600 turns x 950 into
        // 799. The inner max keeps the upper bound from falling below the lower one when the width
        // is 0.
        const int clamped = std::clamp<int>(x, area->rect.left, area->rect.left + std::max(area->width - 1, 0));
        if (g_click.spanSelect) SpanTo(ctx, clamped, kSelectLoopFollows | kSelectNoHistory);
        else TrackView_DragSelectTo(ctx, clamped, y, 0);
      }
      return 0;
    default:
      return 0;
  }
}

int64_t TrackView_GetEditTime(const TrackViewContext* ctx) {
  if (PlayingAndFollowing(ctx)) return TrackView_QuantizeToFrame(ctx, ctx->playPosition);
  return ctx->cursor;
}

void TrackView_SelectMarkIn(TrackViewContext* ctx) {
  if (!ctx) return;
  const int link = g_appPrefs.editing.loopRegionLink;
  const int64_t p = TrackView_GetEditTime(ctx);
  // Link setting 2 makes the mark act on the selection, and so does 1 while there is one;
  // otherwise the loop region is changed directly.
  if (link == 2 || (link == 1 && ctx->selectionLength != 0)) {
    if (PlayingAndFollowing(ctx)) {
      if (ctx->selectionLength == 0) {
        TrackView_SetCursorAndSelection(ctx, p, 0, kSelectMarkKeep);
      } else {
        // The later end stays whichever way the selection runs. Cursor 500 with length -200 covers
        // 300 to 500, so a mark at 350 gives 350 with length 150.
        const int64_t later = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
        TrackView_SetCursorAndSelection(ctx, p, later - p, kSelectMarkKeep);
      }
    } else if (link == 1 && ctx->selectionLength < 0) {
      TrackView_SetCursorAndSelection(ctx, ctx->cursor, 0, kSelectMarkKeep);
      TrackView_SetLoopRegion(ctx, ctx->cursor, 0);
    }
    return;
  }
  const int64_t oldEnd = ctx->loopStart + ctx->loopLength;
  // A mark inside the loop keeps its end, one behind it moves the whole loop: for 100 to 300, a
  // mark at 150 leaves 150 to 300, while 400 gives 400 to 600, cut to 500 on a timeline of 500.
  int64_t length = p <= oldEnd ? oldEnd - p : ctx->loopLength;
  length = std::clamp<int64_t>(length, 0, std::max<int64_t>(TrackView_GetTimelineLengthOf(ctx) - p, 0));
  TrackView_SetLoopRegion(ctx, p, length);
}

void TrackView_SelectMarkOut(TrackViewContext* ctx) {
  if (!ctx) return;
  const int link = g_appPrefs.editing.loopRegionLink;
  if (link == 2 || (link == 1 && ctx->selectionLength != 0)) {
    if (PlayingAndFollowing(ctx)) {
      const int64_t q = TrackView_QuantizeToFrame(ctx, ctx->playPosition);
      // The cursor end stays and the other end goes to the play position, with a negative length
      // if that lies before the cursor.
      TrackView_SetCursorAndSelection(ctx, ctx->cursor, q - ctx->cursor, kSelectMarkShow);
    } else if (link == 1 && ctx->selectionLength > 0) {
      TrackView_SetCursorAndSelection(ctx, ctx->cursor, 0, kSelectMarkKeep);
      TrackView_SetLoopRegion(ctx, ctx->cursor, 0);
    }
    return;
  }
  const int64_t q = PlayingAndFollowing(ctx) ? TrackView_QuantizeToFrameFloor(ctx, ctx->playPosition) : ctx->cursor;
  // A mark before the loop start shifts the loop to end there: start 300, length 200 and a mark at
  // 250 give 50 to 250. A mark at 100 would start at -100, so the start becomes 0 and the length
  // 100.
  int64_t start = q < ctx->loopStart ? q - ctx->loopLength : ctx->loopStart;
  start = std::clamp<int64_t>(start, 0, std::max<int64_t>(TrackView_GetTimelineLengthOf(ctx), 0));
  TrackView_SetLoopRegion(ctx, start, std::max<int64_t>(q - start, 0));
}
