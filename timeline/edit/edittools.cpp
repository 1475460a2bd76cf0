/*
 * Turns mouse messages in the event area into clicks, selection bands, zoom boxes and event drags,
 * and passes the rest to the normal tool. A press stores its place and sets ctx->dragMode; later
 * moves and the release decide by that mode what the press becomes. The band state is shared by
 * the selection and zoom tools and keeps its press point as time and row units, so that corner
 * stays on the content while the view scrolls. Drag mode, mouse capture and auto-scroll have to
 * end together, also on a cancel. The last few functions stand apart: they send frame commands,
 * fetch drop items and search CD markers.
 */
#include "timeline/edit/edittools.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/rubberband.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/edit/trimdrag.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kPartMask = 0xffff;
constexpr int kPixelLimit = 16384;
constexpr uint32_t kRefreshToolViews = REFRESH_UI_COMMAND_STATE;
constexpr uint32_t kBandsTransientTool = 0x2000;
constexpr uint32_t kBandAutoScroll = kAutoHorizontal | kAutoRows;

// The high bit of the key state means the key is down.
bool EditToolsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Capture can be taken away in the middle of a drag, so moves and ticks check it before they act.
bool Capturing(const TrackViewContext* ctx) { return ctx->window && GetCapture() == ctx->window; }

// Rebuilds the modifier bits from the keyboard for calls that do not use a mouse message's own
// flags. The mouse button bits are not included.
WPARAM KeyboardFlags() {
  WPARAM keys = 0;
  if (EditToolsDown(VK_CONTROL)) keys |= MK_CONTROL;
  if (EditToolsDown(VK_SHIFT)) keys |= MK_SHIFT;
  return keys;
}

// Tests two ranges of mode numbers, so the order of the modes matters: one added inside either
// range counts as an event drag.
bool IsEventDrag(int mode) {
  return (mode >= kModeMove && mode <= kModeTrimEnd) || (mode >= kModeSlipTrimStart && mode <= kModeRoll);
}

// Modes whose auto-scroll tick runs one more drag step.
bool TicksDrag(int mode) {
  switch (mode) {
    case kModeMove:
    case kModeTrimStart:
    case kModeTrimEnd:
    case kModeStretchStart:
    case kModeStretchEnd:
    case kModeSlipTrimStart:
    case kModeSlipTrimEnd:
    case kModeRoll:
      return true;
    default:
      return false;
  }
}

// Does nothing for modes other than the move and the edge trims.
void DragStep(TrackViewContext* ctx, int x, int y, int noSnap) {
  if (ctx->dragMode == kModeMove) TrackView_DragTick(ctx, x, y, noSnap);
  else if (TrackView_IsEdgeTrimMode(ctx->dragMode)) TrackView_EdgeTrimTick(ctx, x, noSnap);
}

// The track under y with y held inside the event area; the track count when none.
int TrackUnder(TrackViewContext* ctx, int y) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int top = area.rect.top;
  // Never above the top, so the clamp below has its bounds in order even for an area of no height.
  const int bottom = std::max<int>(top, area.rect.top + area.height - 1);
  const int index = TrackView_TrackIndexAtY(ctx, std::clamp(y, top, bottom));
  return index >= 0 ? index : TrackView_TrackCount(ctx);
}

int ContentUnits(const TrackViewContext* ctx) { return TrackView_TrackCount(ctx) * kRowUnits; }

// The mode goes idle before the capture is released, because ReleaseCapture sends
// WM_CAPTURECHANGED before it returns and a handler should find no drag under way.
void EditToolsFinish(TrackViewContext* ctx) {
  ctx->dragMode = kModeIdle;
  TrackView_ClearSnapIndicator(ctx);
  if (Capturing(ctx)) ReleaseCapture();
}

void ReturnToRememberedTool(TrackViewContext* ctx) {
  const int remembered = ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool;
  // A value outside the tool range means there is nothing to go back to, and the current tool
  // stays.
  if (remembered < kToolNormal || remembered > kToolTransient) return;
  TrackView_SetEditTool(ctx, remembered);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshToolViews);
}

// The time a click of the selection tool puts the cursor at.
int64_t ClickTime(TrackViewContext* ctx, const EventPressState& press, int x) {
  const int64_t t = TrackView_XToTime(ctx, x);
  const QZEVENT* event = press.hit.event;
  switch (press.part) {
    // A click on an event's edge gives that edge exactly, without general snapping.
    case kPartEventLeftEdge:
      if (event) return event->start;
      break;
    case kPartEventRightEdge:
      if (event) return event->start + event->length;
      break;
    case kPartEventBody:
      if (event) {
        const int64_t point = event->start + event->snapOffset;
        // With a start of 1000, a snap offset of 200 and a snap distance of 15, a click at 1190
        // gives 1200, while one at 1100 stays at 1100.
        return std::llabs(t - point) <= TrackView_SnapDistance(ctx) ? point : t;
      }
      break;
    default:
      break;
  }
  // Reached for other parts, and for event parts without an event.
  return TrackView_SnapTime(ctx, 1, nullptr, t);
}

void SelectionClick(TrackViewContext* ctx, MainTimeline* timeline, int x, const RubberBandState& band) {
  const EventPressState& press = timeline->press;
  const int64_t t = ClickTime(ctx, press, x);
  // Ctrl alone toggles the event and leaves the cursor where it is. Ctrl on empty space selects
  // nothing and only goes on to set the cursor; with Shift held, Ctrl has no say here.
  if (!press.ctrl || press.shift) {
    TrackView_SelectHitEvent(ctx, &press.hit, t);
  } else if (press.hit.event) {
    TrackView_ToggleEventSelection(ctx, press.hit.trackIndex, press.hit.eventIndex);
    MainTimeline_InvalidateEvents(ctx);
    return;
  }
  // The second press of a double click does not move the cursor again.
  if (!band.doubleClick) {
    uint32_t flags = press.shift ? uint32_t{kSelectExtend} : 0u;
    if (press.part == kPartNoTrack) flags |= kSelectJumpPlayback;
    TrackView_SetCursorAndSelection(ctx, std::max<int64_t>(t, 0), 0, flags);
  }
  MainTimeline_InvalidateEvents(ctx);
}

void StorePress(TrackViewContext* ctx, MainTimeline* timeline, UINT message, int x, int y) {
  EventPressState& press = timeline->press;
  // Clears what an earlier press left behind, including the right-button mark that the left
  // release checks.
  press = EventPressState{};
  press.x = x;
  press.y = y;
  press.time = TrackView_XToTime(ctx, x);
  press.rowUnits = TrackView_YToRowUnits(ctx, y);
  press.part = ctx->hitCode & kPartMask;
  // A copy, so the drag keeps to what was pressed when the timeline's current hit changes.
  press.hit = timeline->hit;
  press.shift = EditToolsDown(VK_SHIFT);
  press.ctrl = EditToolsDown(VK_CONTROL);
  press.alt = EditToolsDown(VK_MENU);
  press.doubleClick = message == WM_LBUTTONDBLCLK;
  ctx->dragStartX = x;
  ctx->dragStartY = y;
  ctx->dragAnchor = press.time;
  ctx->dragStartVertical = press.rowUnits;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
}

bool GrowSaved(RubberBandState& band, int needed) {
  if (needed <= band.savedCapacity) return true;
  // At least doubles, to avoid a reallocation for every few events: capacity 0 with 5 needed gives
  // 16, and 16 with 20 needed gives 48.
  const int capacity = std::max(needed, band.savedCapacity * 2 + 16);
  auto* grown = static_cast<QZEVENT**>(realloc(band.saved, sizeof(QZEVENT*) * capacity));
  // The old buffer and its capacity stay valid when the reallocation fails.
  if (!grown) return false;
  band.saved = grown;
  band.savedCapacity = capacity;
  return true;
}

void SelectionMouseMove(TrackViewContext* ctx, MainTimeline* timeline, TrackViewPane* pane, WPARAM keys, int x,
                        int y) {
  if (!Capturing(ctx)) return;
  switch (ctx->dragMode) {
    case kModePendingEvent: {
      // A drag with the right button has to go twice as far before it counts, so a threshold of 4
      // becomes 8.
      const int factor = (keys & MK_RBUTTON) ? 2 : 1;
      const int tx = std::max(ctx->dragThresholdX, 1) * factor;
      const int ty = std::max(ctx->dragThresholdY, 1) * factor;
      if (std::abs(x - timeline->press.x) <= tx && std::abs(y - timeline->press.y) <= ty) return;
      if (keys & MK_RBUTTON) {
        TrackView_NormalToolMessage(ctx, pane, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
        return;
      }
      // Only a press on the event's body starts a move. If the move is refused the mode stays
      // pending, so the next mouse move tries again and a release still counts as a click.
      if (timeline->press.part == kPartEventBody && timeline->press.hit.event &&
          TrackView_BeginEventMove(ctx, timeline->press.hit.event)) {
        ctx->dragMode = kModeMove;
        TrackView_DragTick(ctx, x, y, (keys & MK_SHIFT) != 0);
      }
      return;
    }
    // No threshold here: the first mouse move already starts the band.
    case kModePendingEmpty:
      TrackView_BandBegin(ctx, x, y, keys, kModeSelectionBand);
      return;
    case kModeSelectionBand:
      TrackView_BandMove(ctx, pane, keys, x, y);
      return;
    default:
      if (!IsEventDrag(ctx->dragMode)) return;
      ctx->lastDragX = x;
      ctx->lastDragY = y;
      DragStep(ctx, x, y, (keys & MK_SHIFT) != 0);
      if (!(keys & (MK_SHIFT | MK_CONTROL)) && ctx->window) {
        InvalidateRect(ctx->window, &pane->rect, FALSE);
        UpdateWindow(ctx->window);
      }
      return;
  }
}

void SelectionRelease(TrackViewContext* ctx, MainTimeline* timeline, WPARAM keys, int x, int y) {
  RubberBandState& band = timeline->rubberBand;
  switch (ctx->dragMode) {
    // Still pending means that no drag ever started, so the press was a click.
    case kModePendingEvent:
    case kModePendingEmpty:
      SelectionClick(ctx, timeline, x, band);
      break;
    case kModeSelectionBand:
      TrackView_BandEnd(ctx, x, y, FALSE);
      break;
    case kModeMove:
      // One last step at the release point, so the event ends where the button came up and not at
      // the last mouse move.
      TrackView_DragTick(ctx, x, y, (keys & MK_SHIFT) != 0);
      TrackView_EndEventMove(ctx, FALSE);
      MainTimeline_InvalidateEvents(ctx);
      break;
    default:
      if (TrackView_IsEdgeTrimMode(ctx->dragMode)) {
        TrackView_EdgeTrimTick(ctx, x, (keys & MK_SHIFT) != 0);
        TrackView_EndEdgeTrim(ctx, FALSE);
      }
      break;
  }
  EditToolsFinish(ctx);
}

}  // namespace

// Copies the selected events' pointers into the band's own buffer, which is reused from band to
// band. The events are not owned and must still exist when the selection is restored.
void TrackView_BandSaveSelection(TrackViewContext* ctx) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return;
  band->savedCount = 0;
  const int count = ctx->selectedEvents ? ctx->selectedEvents->count : 0;
  // The count is already 0, so after a failed allocation a restore gives an empty selection.
  if (!GrowSaved(*band, count)) return;
  for (int i = 0; i < count; ++i) band->saved[band->savedCount++] = *QzList_Item<QZEVENT*>(ctx->selectedEvents, i);
}

// Leaves the copy in place, because BandUpdate restores from it again on every mouse move with
// Ctrl or Shift. The flags are set on the events directly, and the sync afterwards brings the
// selection list into line.
void TrackView_BandRestoreSelection(TrackViewContext* ctx) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return;
  TrackView_ClearSelection(ctx);
  for (int i = 0; i < band->savedCount; ++i) band->saved[i]->flags |= kEventSelected;
  TrackView_SyncSelectedEvents(ctx);
}

// The press corner is worked out anew from its time and row on each call, so it follows scrolling,
// while the other corner is the pointer. A shape that covers only time or only tracks takes the
// full extent in the other direction.
RECT TrackView_BandRect(TrackViewContext* ctx, int x, int y) {
  RubberBandState* band = RubberBand_Of(ctx);
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  RECT limits = area.rect;
  // The band runs one pixel past a side beyond which more content lies, so
  // the clip hides that side of the rectangle.
  if (ctx->visibleStart > 0) --limits.left;
  if (ctx->visibleStart + ctx->visibleDuration < TrackView_GetTimelineLengthOf(ctx)) ++limits.right;
  if (ctx->verticalPosition > 0) --limits.top;
  if (ctx->verticalPosition + ctx->verticalExtent < ContentUnits(ctx)) ++limits.bottom;
  const int px = std::clamp(TrackView_TimeToX(ctx, band->pressTime), -kPixelLimit, kPixelLimit - 1);
  const int py = TrackView_RowUnitsToY(ctx, band->pressRow);
  RECT r;
  if (band->shape == kBandTracksOnly) {
    r.left = limits.left;
    r.right = limits.right;
  } else {
    r.left = std::clamp<int>(px, limits.left, limits.right);
    r.right = std::clamp<int>(x, limits.left, limits.right);
  }
  if (band->shape == kBandTimeOnly) {
    r.top = limits.top;
    r.bottom = limits.bottom;
  } else {
    r.top = std::clamp<int>(py, limits.top, limits.bottom);
    r.bottom = std::clamp<int>(y, limits.top, limits.bottom);
  }
  // Dragging left or up puts the corners in reverse order.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

void TrackView_BandRedraw(TrackViewContext* ctx, int x, int y) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band || !ctx->window) return;
  HDC dc = GetDC(ctx->window);
  if (!dc) return;
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  // The outline on screen is drawn once more at its old rectangle before that changes. kBandShown
  // keeps the draws in pairs, so RubberBand_Draw must not be called here without it.
  if (band->flags & kBandShown) RubberBand_Draw(dc, ctx);
  band->flags &= ~kBandShown;
  band->rect = TrackView_BandRect(ctx, x, y);
  // An empty rectangle is not drawn and not marked as shown, so the next redraw has nothing to
  // take back.
  if (band->rect.right > band->rect.left && band->rect.bottom > band->rect.top) {
    RubberBand_Draw(dc, ctx);
    band->flags |= kBandShown;
  }
  ReleaseDC(ctx->window, dc);
}

void TrackView_BandCycleShape(TrackViewContext* ctx) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return;
  // Wraps round to the first shape. BandBegin does not reset the shape.
  band->shape = (band->shape + 1) % kBandShapeCount;
  if (band->flags & kBandActive) TrackView_BandRedraw(ctx, band->current.x, band->current.y);
}

void TrackView_BandBegin(TrackViewContext* ctx, int x, int y, WPARAM keys, int mode) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band || (mode != kModeSelectionBand && mode != kModeZoomBox)) {
    // No capture has been taken at this point, so going idle is enough.
    ctx->dragMode = kModeIdle;
    return;
  }
  band->pressTime = TrackView_XToTime(ctx, x);
  band->pressRow = TrackView_YToRowUnits(ctx, y);
  band->current = POINT{x, y};
  band->mode = mode;
  band->rect = RECT{};
  ctx->dragStartX = x;
  ctx->dragStartY = y;
  ctx->dragAnchor = band->pressTime;
  ctx->dragStartVertical = band->pressRow;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  ctx->dragMode = mode;
  // The pen of the band before is deleted first, otherwise each band would leak a GDI object.
  if (band->pen) DeleteObject(band->pen);
  band->pen = CreatePen(PS_DOT, 1, RubberBand_PenColour());
  // Also clears kBandShown, since no outline of this band has been drawn yet.
  band->flags = kBandActive;
  if (mode == kModeSelectionBand) {
    band->startTrack = TrackUnder(ctx, y);
    // Saved before the first update, which already clears or changes the selection.
    TrackView_BandSaveSelection(ctx);
    TrackView_BandUpdate(ctx, keys, x, y);
  }
  MainTimeline_InvalidateEvents(ctx);
  if (ctx->window) SetCapture(ctx->window);
}

// Computes the selection afresh from the whole band each time. With Ctrl or Shift it starts from
// the selection saved at the press, so events the band has left again return to their earlier
// state.
void TrackView_BandUpdate(TrackViewContext* ctx, WPARAM keys, int x, int y) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return;
  if (band->mode == kModeSelectionBand) {
    int rowA = band->startTrack, rowB = TrackUnder(ctx, y);
    int64_t timeA = band->pressTime, timeB = TrackView_XToTime(ctx, x);
    // The shape widens the selected range in the same way as BandRect widens the outline.
    if (band->shape == kBandTimeOnly) {
      rowA = 0;
      rowB = TrackView_TrackCount(ctx) - 1;
    } else if (band->shape == kBandTracksOnly) {
      timeA = 0;
      timeB = TrackView_GetTimelineLengthOf(ctx);
    }
    if (keys & MK_CONTROL) {
      TrackView_BandRestoreSelection(ctx);
      TrackView_SelectInRect(ctx, timeA, timeB, rowA, rowB, 1);
    } else if (keys & MK_SHIFT) {
      TrackView_BandRestoreSelection(ctx);
      TrackView_SelectInRect(ctx, timeA, timeB, rowA, rowB, 0);
    } else {
      TrackView_ClearSelection(ctx);
      TrackView_SelectInRect(ctx, timeA, timeB, rowA, rowB, 0);
    }
    MainTimeline_InvalidateEvents(ctx);
    // Paints the changed events now, before BandRedraw draws straight onto the window; a later
    // paint would come after the outline.
    if (ctx->window) UpdateWindow(ctx->window);
  }
  TrackView_BandRedraw(ctx, x, y);
}

void TrackView_BandMove(TrackViewContext* ctx, TrackViewPane* pane, WPARAM keys, int x, int y) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return;
  TrackView_BandUpdate(ctx, keys, x, y);
  TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kBandAutoScroll);
  // Remembered so that a change of shape can redraw the band without a new mouse position.
  band->current = POINT{x, y};
  ctx->lastDragX = x;
  ctx->lastDragY = y;
}

// Closes both kinds of band. A finished selection band needs no more work, as its updates have
// already selected the events, and a cancelled zoom box leaves the view as it was.
void TrackView_BandEnd(TrackViewContext* ctx, int x, int y, BOOL cancelled) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return;
  RubberBand_End(ctx);
  TrackView_StopAutoScroll(ctx);
  if (Capturing(ctx)) ReleaseCapture();
  if (band->mode == kModeSelectionBand && cancelled) {
    TrackView_BandRestoreSelection(ctx);
  } else if (band->mode == kModeZoomBox && !cancelled) {
    // A box that hardly moved counts as a click and zooms fully out, through the host if it offers
    // a zoom of its own.
    if (std::abs(x - ctx->dragStartX) <= kZoomClickSlop && std::abs(y - ctx->dragStartY) <= kZoomClickSlop) {
      if (ctx->host && ctx->host->Zoom) ctx->host->Zoom(ctx, kZoomFullyOut, kZoomFullyOut);
      else TrackView_Zoom(ctx, kZoomFullyOut, kZoomFullyOut);
    } else {
      // Both ends are converted before the view changes, because the mapping depends on the
      // visible range.
      const int64_t timeAtX = TrackView_XToTime(ctx, x);
      const int32_t rowAtY = TrackView_YToRowUnits(ctx, y);
      // A box over tracks only leaves the visible time alone, and one over time only leaves the
      // track heights alone.
      if (band->shape != kBandTracksOnly) {
        // The drag may run either way: pressed at 500 and released at 200, it shows 300 from 200
        // on.
        const int64_t start = std::max<int64_t>(std::min(band->pressTime, timeAtX), 0);
        TrackView_SetVisibleRange(ctx, start, std::llabs(timeAtX - band->pressTime), 0);
      }
      if (band->shape != kBandTimeOnly) {
        // The rows under the box fill the event area.
        const int32_t top = std::max(std::min(band->pressRow, rowAtY), 0);
        TrackList_FitTracksToBand(ctx, top, std::abs(rowAtY - band->pressRow));
      }
    }
  }
  // Cleared only now, since the branches above still needed the mode.
  band->mode = kModeIdle;
  band->savedCount = 0;
  // A band serves once; afterwards the tool remembered by the event area comes back.
  ReturnToRememberedTool(ctx);
  EditToolsFinish(ctx);
  TrackView_Invalidate(ctx, 0);
}

LRESULT TrackView_SelectionToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                       LPARAM point) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
  RubberBandState& band = timeline->rubberBand;
  const int x = GET_X_LPARAM(point);
  const int y = GET_Y_LPARAM(point);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A second press during a drag is ignored, so it cannot overwrite the stored press.
      if (ctx->dragMode != kModeIdle) return 0;
      TrackView_StopFollowingPlayback(ctx);
      TrackView_ClearKeyFocus(ctx);
      band.doubleClick = message == WM_LBUTTONDBLCLK;
      StorePress(ctx, timeline, message, x, y);
      const QZEVENT* event = timeline->press.hit.event;
      // Only an event that is already selected, pressed without Shift or Ctrl, can be dragged. Any
      // other press starts a band once the mouse moves.
      const bool pending = !(keys & (MK_SHIFT | MK_CONTROL)) && event && (event->flags & kEventSelected);
      ctx->dragMode = pending ? kModePendingEvent : kModePendingEmpty;
      SetCapture(ctx->window);
      return 0;
    }
    case WM_MOUSEMOVE:
      SelectionMouseMove(ctx, timeline, pane, keys, x, y);
      return 0;
    case WM_LBUTTONUP:
      // A press marked as a right-button one is not finished by the left button.
      if (ctx->dragMode != kModeIdle && !timeline->press.right) SelectionRelease(ctx, timeline, keys, x, y);
      return 0;
    case WM_RBUTTONDOWN:
      if (keys & MK_LBUTTON) {
        // Pressing right while left is held changes the band's shape and opens no menu.
        TrackView_BandCycleShape(ctx);
        // Cycling redraws only the outline; the selection has to be computed again for the new
        // shape.
        if (Capturing(ctx) && ctx->dragMode == kModeSelectionBand)
          TrackView_BandUpdate(ctx, KeyboardFlags(), band.current.x, band.current.y);
        return 0;
      }
      return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
    case WM_RBUTTONUP:
      if (ctx->dragMode == kModeSelectionBand) {
        // With the left button still down, this release only ends the click that changed the
        // shape.
        if (keys & MK_LBUTTON) return 0;
        // Read before the capture is released, as the menu is shown only if the band still held
        // it.
        const bool held = Capturing(ctx);
        ctx->dragMode = kModeIdle;
        if (held) ReleaseCapture();
        TrackView_StopAutoScroll(ctx);
        TrackView_ClearSnapIndicator(ctx);
        // Ends the band without a restore, so the events it selected stay selected for the context
        // menu.
        RubberBand_End(ctx);
        band.mode = kModeIdle;
        band.savedCount = 0;
        if (held) TrackView_ShowContextMenu(ctx, x, y, ctx->hitCode, 1);
        return 0;
      }
      return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
    case kMsgAutoScrollTick:
      if (!Capturing(ctx)) {
        TrackView_StopAutoScroll(ctx);
        return 0;
      }
      if (ctx->dragMode == kModeSelectionBand) TrackView_BandUpdate(ctx, KeyboardFlags(), x, y);
      else if (TicksDrag(ctx->dragMode)) DragStep(ctx, x, y, TRUE);
      else TrackView_StopAutoScroll(ctx);
      return 0;
    case WM_CANCELMODE:
      if (ctx->dragMode == kModeSelectionBand) {
        // Puts back the selection saved when the band began.
        TrackView_BandEnd(ctx, ctx->lastDragX, ctx->lastDragY, TRUE);
      } else if (IsEventDrag(ctx->dragMode)) {
        TrackView_NormalToolMessage(ctx, pane, message, keys, point);
        MainTimeline_InvalidateEvents(ctx);
      }
      // A pending press needs nothing undone and is simply dropped here.
      EditToolsFinish(ctx);
      return 0;
    default:
      return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
  }
}

LRESULT TrackView_ZoomToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                  LPARAM point) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band) return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
  const int x = GET_X_LPARAM(point);
  const int y = GET_Y_LPARAM(point);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (ctx->dragMode != kModeIdle) return 0;
      TrackView_StopFollowingPlayback(ctx);
      band->doubleClick = message == WM_LBUTTONDBLCLK;
      // The box starts at the press without a pending state; BandEnd tells a click from a box by
      // the distance.
      TrackView_BandBegin(ctx, x, y, keys, kModeZoomBox);
      return 0;
    case WM_MOUSEMOVE:
      if (Capturing(ctx) && ctx->dragMode == kModeZoomBox) TrackView_BandMove(ctx, pane, keys, x, y);
      return 0;
    case WM_LBUTTONUP:
      if (ctx->dragMode == kModeZoomBox) TrackView_BandEnd(ctx, x, y, FALSE);
      return 0;
    case WM_RBUTTONDOWN:
      if (keys & MK_LBUTTON) {
        TrackView_BandCycleShape(ctx);
        if (Capturing(ctx) && ctx->dragMode == kModeZoomBox)
          TrackView_BandMove(ctx, pane, KeyboardFlags(), band->current.x, band->current.y);
        return 0;
      }
      return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
    case WM_CANCELMODE:
      TrackView_StopAutoScroll(ctx);
      // As cancelled, so the view does not zoom, though the remembered tool still comes back.
      if (ctx->dragMode == kModeZoomBox) TrackView_BandEnd(ctx, ctx->lastDragX, ctx->lastDragY, TRUE);
      return 0;
    case kMsgAutoScrollTick:
      if (Capturing(ctx) && ctx->dragMode == kModeZoomBox) TrackView_BandUpdate(ctx, KeyboardFlags(), x, y);
      else TrackView_StopAutoScroll(ctx);
      return 0;
    default:
      return TrackView_NormalToolMessage(ctx, pane, message, keys, point);
  }
}

LRESULT TrackView_TransientToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                       LPARAM point) {
  // Only a button press ends the transient tool; other messages go through without a change of
  // tool.
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) {
    TrackView_NormalToolMessage(ctx, pane, message, keys, point);
    return 0;
  }
  // The transient tool itself is no tool to return to: that would hand the
  // press back here without end.
  int tool = ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool;
  if (tool < kToolNormal || tool >= kToolTransient) tool = kToolNormal;
  TrackView_SetEditTool(ctx, tool);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshToolViews);
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  // Goes through the pane's handlers after the tool has changed, so the press that ends the
  // transient tool is also the first press of the next one.
  area->handlers->OnMessage(ctx, area, message, keys, point);
  return 0;
}

void TrackView_TransientToolChange(TrackViewContext* ctx, TrackViewPane*, int phase, int) {
  TrackViewPane* markerBar = ctx->panes[kPaneMarkerBar];
  // Phases other than 1 and 2 leave the flag alone and only cause a redraw.
  if (phase == 1) markerBar->flags &= ~kMarkerBarTransientTool;
  else if (phase == 2) markerBar->flags |= kMarkerBarTransientTool;
  TrackView_Invalidate(ctx, kBandsTransientTool);
}

// Sends the command, so the frame has handled it by the time this returns. A window that is its
// own root gets nothing, which keeps it from sending the command to itself.
void TrackView_RunFrameCommand(TrackViewContext* ctx, UINT id) {
  HWND frame = ctx && ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  if (frame && frame != ctx->window) SendMessageW(frame, WM_COMMAND, id, reinterpret_cast<LPARAM>(ctx->window));
}

// Queues the command instead, so it runs only after the current message handler has returned to
// the message loop.
void TrackView_PostFrameCommand(TrackViewContext* ctx, UINT id) {
  HWND frame = ctx && ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  if (frame && frame != ctx->window) PostMessageW(frame, WM_COMMAND, id, 0);
}

// The pointer leads into the plan's own items and is good only as long as they stay in place; an
// index out of range gives null.
DropItem* DropPlan_GetItem(DropPlan* plan, int index) {
  if (!plan || index < 0 || index >= plan->count) return nullptr;
  return &plan->items[index];
}

int64_t TrackView_FindCDMarker(TrackViewContext* ctx, int64_t time, int direction, BOOL withIndexes) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  const tQZLIST* list = project ? project->cdTracks : nullptr;
  // The answer when no marker lies that way: the project's end going forward, 0 going back or
  // without a project.
  const int64_t none = direction > 0 && project ? Project_GetLength(project) : 0;
  int64_t best = none;
  bool found = false;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* marker = *QzList_Item<_qzmarker*>(list, i);
    // Without withIndexes only region markers count.
    if (!(marker->flags & QZMARKER_F_REGION) && !withIndexes) continue;
    const int64_t t = marker->position;
    // The whole list is searched, so its order does not matter. A marker exactly at the given time
    // is passed over, so repeated jumps move on: with markers at 100 and 300, going forward from
    // 100 gives 300 and going back from 100 gives 0.
    if (direction > 0 && t > time && (!found || t < best)) {
      best = t;
      found = true;
    } else if (direction <= 0 && t < time && (!found || t > best)) {
      best = t;
      found = true;
    }
  }
  return best;
}
