#include "timeline/edit/normaltool.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "framework/appprefs.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/edit/snapping.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kPartMask = 0xffff;
constexpr uint32_t kAutoScrollMoveFlags = 0x27;
constexpr uint32_t kAutoScrollFlags = 0x25;

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Parts that are empty space for the press: a new time selection or cursor move.
bool EmptyPart(uint32_t part) {
  return part == kPartNoTrack || part == kPartTrackRow || part == kPartGroupHeader ||
         part == kPartSelectionStart || part == kPartSelectionEnd;
}

int SnapState() { return Down(VK_SHIFT) ? 0 : 1; }

bool PastThreshold(const TrackViewContext* ctx, const EventPressState& press, int x, int y, int factor) {
  const int tx = std::max(ctx->dragThresholdX, 1) * factor;
  const int ty = std::max(ctx->dragThresholdY, 1) * factor;
  return std::abs(x - press.x) > tx || std::abs(y - press.y) > ty;
}

void UpdateBand(MainTimeline* timeline, int x, int y) {
  timeline->band = RECT{std::min(timeline->press.x, x), std::min(timeline->press.y, y),
                        std::max(timeline->press.x, x) + 1, std::max(timeline->press.y, y) + 1};
}

void RangeTo(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int cx = std::clamp<int>(x, area.rect.left, area.rect.left + area.width - 1);
  int row = TrackView_TrackIndexNearY(ctx, y);
  row = std::clamp(row, 0, std::max(TrackView_TrackCount(ctx) - 1, 0));
  TrackView_SelectRange(ctx, row, TrackView_XToTime(ctx, cx));
  UpdateBand(timeline, cx, y);
  TrackView_Invalidate(ctx, 0);
}

void OnPress(TrackViewContext* ctx, MainTimeline* timeline, UINT message, int x, int y) {
  if (ctx->dragMode != kModeIdle) return;
  EventPressState& press = timeline->press;
  press = EventPressState{};
  press.doubleClick = message == WM_LBUTTONDBLCLK;
  press.messageTime = static_cast<uint32_t>(GetMessageTime());
  press.x = x;
  press.y = y;
  press.time = TrackView_XToTime(ctx, x);
  press.rowUnits = TrackView_YToRowUnits(ctx, y);
  press.part = ctx->hitCode & kPartMask;
  press.hit = timeline->hit;
  press.shift = Down(VK_SHIFT);
  press.ctrl = Down(VK_CONTROL);
  press.alt = Down(VK_MENU);
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  const uint32_t part = press.part;
  // A press on a fade handle or the gain line belongs to the fade drag.
  if (press.hit.event && (part == kPartEventBody || part == kPartEventLeftEdge || part == kPartEventRightEdge)) {
    const int fade = TrackView_HitFadeHandle(ctx, press.hit.event, press.hit.trackIndex, x, y);
    if (fade != 0 && TrackView_BeginFadeDrag(ctx, press.hit.event, press.hit.trackIndex, fade, message, x, y)) return;
  }
  if (!EmptyPart(part) && !(press.ctrl && press.shift)) {
    ctx->dragMode = kModeConsumed;
    if (press.shift && !press.alt) {
      ctx->dragMode = kModeRangeSelect;
      if (timeline->anchorTrack < 0) {
        timeline->anchorTrack = press.hit.trackIndex;
        timeline->anchorTime = press.time;
      }
      timeline->band = RECT{x, y, x + 1, y + 1};
      RangeTo(ctx, timeline, x, y);
    } else if (press.hit.event) {
      if (!press.ctrl && !(press.hit.event->flags & kEventSelected)) {
        TrackView_SelectHitEvent(ctx, &press.hit, press.time);
        MainTimeline_InvalidateEvents(ctx);
      }
      ctx->dragMode = kModePendingEvent;
    }
  } else {
    ctx->dragMode = kModePendingEmpty;
  }
  SetCapture(ctx->window);
  if (!press.alt) TrackView_SnapTime(ctx, SnapState(), nullptr, press.time);
}

void StartDragFromPending(TrackViewContext* ctx, MainTimeline* timeline) {
  const EventPressState& press = timeline->press;
  QZEVENT* event = press.hit.event;
  const uint32_t part = press.part;
  ctx->dragMode = kModeConsumed;
  if (!event || press.alt) return;
  if (part == kPartEventBody || (part == kPartLockedEvent && press.ctrl)) {
    if (!(event->flags & kEventSelected)) {
      if (press.ctrl) TrackView_AddToSelection(ctx, event);
      else TrackView_SelectHitEvent(ctx, &press.hit, press.time);
    }
    if (TrackView_BeginEventMove(ctx, event)) ctx->dragMode = kModeMove;
  }
  // Edge drags start trims, which the edge-trim session carries out once it is
  // part of the program; until then the press is consumed.
}

void OnMove(TrackViewContext* ctx, MainTimeline* timeline, TrackViewPane* pane, int x, int y) {
  if (GetCapture() != ctx->window) return;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  switch (ctx->dragMode) {
    case kModePendingEvent:
      if (!PastThreshold(ctx, timeline->press, x, y, 1)) return;
      StartDragFromPending(ctx, timeline);
      if (ctx->dragMode == kModeMove) {
        TrackView_DragTick(ctx, x, y, Down(VK_SHIFT));
        TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollMoveFlags);
      }
      return;
    case kModeRangeSelect:
      RangeTo(ctx, timeline, x, y);
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollFlags);
      return;
    case kModeMove:
      TrackView_DragTick(ctx, x, y, Down(VK_SHIFT));
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollMoveFlags);
      return;
    case kModePendingEmpty:
      if (std::abs(x - timeline->press.x) <= 2 * std::max(ctx->dragThresholdX, 1)) return;
      ctx->dragMode = kModeTimeSelect;
      TrackView_BeginDragSelect(ctx, 0, timeline->press.x,
                                (timeline->press.part == kPartSelectionStart || timeline->press.part == kPartSelectionEnd)
                                    ? static_cast<int>(timeline->press.part)
                                    : 0);
      [[fallthrough]];
    case kModeTimeSelect:
      TrackView_DragSelectTo(ctx, x, y, 0);
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoHorizontal);
      return;
    default:
      return;
  }
}

// A press and release without a drag.
void OnClick(TrackViewContext* ctx, MainTimeline* timeline) {
  const EventPressState& press = timeline->press;
  const QZEVENT* event = press.hit.event;
  int64_t time;
  if (event && press.part == kPartEventLeftEdge) time = event->start;
  else if (event && press.part == kPartEventRightEdge) time = event->start + event->length;
  else time = TrackView_SnapTime(ctx, SnapState(), nullptr, press.time);
  if (press.ctrl && !press.shift && event) {
    TrackView_ToggleEventSelection(ctx, press.hit.trackIndex, press.hit.eventIndex);
    MainTimeline_InvalidateEvents(ctx);
    return;
  }
  TrackView_SelectHitEvent(ctx, &press.hit, time);
  time = TrackView_QuantizeToFrame(ctx, time);
  if (!press.doubleClick) {
    if (press.shift) {
      TrackView_SetCursorAndSelection(ctx, ctx->cursor, time - ctx->cursor, kSelectExtend);
    } else {
      TrackView_MoveCursor(ctx, std::max<int64_t>(time, 0), press.part == kPartNoTrack ? uint32_t{kSelectJumpPlayback} : 0u);
    }
  }
  ctx->interaction |= kInteractHitStale;
  MainTimeline_InvalidateEvents(ctx);
}

void Finish(TrackViewContext* ctx, MainTimeline* timeline) {
  ctx->dragMode = kModeIdle;
  timeline->band = RECT{};
  if (GetCapture() == ctx->window) ReleaseCapture();
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

void OnRelease(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  switch (ctx->dragMode) {
    case kModePendingEvent:
    case kModePendingEmpty:
      OnClick(ctx, timeline);
      break;
    case kModeRangeSelect:
      RangeTo(ctx, timeline, x, y);
      TrackView_StopAutoScroll(ctx);
      break;
    case kModeMove:
      TrackView_DragTick(ctx, x, y, Down(VK_SHIFT));
      TrackView_EndEventMove(ctx, FALSE);
      break;
    case kModeTimeSelect:
      TrackView_StopAutoScroll(ctx);
      TrackView_EndDragSelect(ctx, x, y);
      break;
    default:
      break;
  }
  Finish(ctx, timeline);
}

void OnCancel(TrackViewContext* ctx, MainTimeline* timeline) {
  TrackView_StopAutoScroll(ctx);
  if (ctx->dragMode == kModeMove) TrackView_EndEventMove(ctx, TRUE);
  if (ctx->dragMode == kModeTimeSelect) TrackView_CancelDragSelect(ctx);
  Finish(ctx, timeline);
  if (ctx->window) UpdateWindow(ctx->window);
}

void OnRightPress(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  if (ctx->dragMode != kModeIdle || Down(VK_LBUTTON)) return;
  timeline->press = EventPressState{};
  timeline->press.x = x;
  timeline->press.y = y;
  timeline->press.time = TrackView_XToTime(ctx, x);
  timeline->press.part = ctx->hitCode & kPartMask;
  timeline->press.hit = timeline->hit;
  if (timeline->hit.event && !(timeline->hit.event->flags & kEventSelected)) {
    TrackView_SelectHitEvent(ctx, &timeline->hit, timeline->press.time);
    MainTimeline_InvalidateEvents(ctx);
  }
  ctx->dragMode = kModeConsumed;
  SetCapture(ctx->window);
}

void OnRightRelease(TrackViewContext* ctx, MainTimeline* timeline, int x, int y) {
  if (ctx->dragMode != kModeConsumed) return;
  Finish(ctx, timeline);
  TrackView_ShowContextMenu(ctx, x, y, ctx->hitCode, 1);
}

}  // namespace

LRESULT TrackView_NormalToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                    LPARAM point) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return DefWindowProcW(ctx->window, message, keys, point);
  const int x = GET_X_LPARAM(point);
  const int y = GET_Y_LPARAM(point);
  if (ctx->dragMode == kDragModeFade) return TrackView_FadeHandleMessage(ctx, message, keys, point);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnPress(ctx, timeline, message, x, y);
      return 0;
    case WM_MOUSEMOVE:
      OnMove(ctx, timeline, pane, x, y);
      return 0;
    case kMsgAutoScrollTick:
      if (GetCapture() != ctx->window) {
        TrackView_StopAutoScroll(ctx);
        return 0;
      }
      if (ctx->dragMode == kModeMove) TrackView_DragTick(ctx, x, y, TRUE);
      else if (ctx->dragMode == kModeRangeSelect) RangeTo(ctx, timeline, x, y);
      else if (ctx->dragMode == kModeTimeSelect) TrackView_DragSelectTo(ctx, x, y, 0);
      else TrackView_StopAutoScroll(ctx);
      return 0;
    case WM_LBUTTONUP:
      if (ctx->dragMode != kModeIdle) OnRelease(ctx, timeline, x, y);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      OnRightPress(ctx, timeline, x, y);
      return 0;
    case WM_RBUTTONUP:
      OnRightRelease(ctx, timeline, x, y);
      return 0;
    case WM_CANCELMODE:
      OnCancel(ctx, timeline);
      return 0;
    default:
      return 0;
  }
}
