/*
 * Turns keys and wheel turns into cursor, zoom, scroll, clipboard and transport calls. A key goes
 * first to the focused pane, then to the event area, and reaches the shared transport keys and key
 * table only if neither answers. One key at a time can be held in ctx->pendingKey: another key
 * marks it cancelled but leaves it readable until that key has been handled, which is how two
 * digits become one number. The timer replays a held key through TrackView_OnKey with kKeyFiring
 * set, so that it does not cancel itself.
 */
#include "timeline/view/trackviewinput.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "framework/appprefs.h"
#include "timeline/view/keychord.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kWheelUnit = 120;
constexpr int kPageStep = 100;
constexpr int64_t kCtrlUpWidthFactor = 58049;
constexpr LPARAM kAutoRepeatBit = 0x40000000;
constexpr uint32_t kNoDeadline = 0xffffffffu;  // a held key no timer replays

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Null when the last hit code belongs to no pane, so callers have to test the result.
TrackViewPane* HitPane(TrackViewContext* ctx) {
  const int index = TrackView_HitPane(ctx->hitCode);
  return index >= 0 ? ctx->panes[index] : nullptr;
}

// A nonzero answer means that the message was taken. The event area is asked second, and not again
// when it already was the focused pane. The clamp keeps a focus index outside the pane table from
// reading past its ends.
LRESULT NotifyFocusThenEventArea(TrackViewContext* ctx, UINT code, WPARAM wparam, LPARAM lparam) {
  TrackViewPane* focus = ctx->panes[std::clamp(ctx->focusPane, 0, kTrackViewPaneCount - 1)];
  LRESULT answer = focus->handlers->OnNotify ? focus->handlers->OnNotify(ctx, focus, code, wparam, lparam) : 0;
  if (!answer && ctx->focusPane != kPaneEventArea) {
    TrackViewPane* area = ctx->panes[kPaneEventArea];
    if (area->handlers->OnNotify) answer = area->handlers->OnNotify(ctx, area, code, wparam, lparam);
  }
  return answer;
}

void Send(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ctx->window) SendMessageW(ctx->window, message, wparam, lparam);
}

// The range is at least one time unit per pixel and never starts before 0. With the current time
// at 300 and a duration of 1000, the start would be -200 and becomes 0.
void ZoomAroundCurrent(TrackViewContext* ctx, int64_t duration) {
  duration = std::max<int64_t>(duration, ctx->width);
  const int64_t start = std::max<int64_t>(0, TrackView_GetCurrentTime(ctx) - duration / 2);
  TrackView_SetVisibleRange(ctx, start, duration, kRangeKeepFollowing);
  TrackView_ScrollToCursor(ctx, kScrollCentre);
}

void OnKeyDownTable(TrackViewContext* ctx, UINT key) {
  const int shift = Down(VK_SHIFT);
  const int ctrl = Down(VK_CONTROL);
  const int alt = Down(VK_MENU);
  switch (key) {
    case VK_BACK:
      if (alt)
        Send(ctx, WM_UNDO, 0, 0);
      else
        TrackView_SelectionHistoryBack(ctx);
      break;
    case VK_PRIOR:
    case VK_NEXT:
      TrackView_StepCursor(ctx, key == VK_PRIOR ? -kPageStep : kPageStep, shift, 1);
      break;
    case VK_HOME:
    case VK_END:
      TrackView_CursorToEdge(ctx, key == VK_HOME ? -1 : 1, shift, ctrl);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      TrackView_NudgeCursor(ctx, key == VK_LEFT ? -1 : 1, shift, alt);
      break;
    case VK_UP:
    case VK_DOWN:
      // Up and Down do nothing while the horizontal bar pane carries kPaneFlagNoHitTest; the plain
      // wheel zoom follows the same rule.
      if (!(ctx->panes[kPaneHorizontalBar]->flags & kPaneFlagNoHitTest))
        TrackView_ZoomStep(ctx, key == VK_UP, shift, ctrl, alt);
      break;
    case VK_INSERT:
      if (shift)
        Send(ctx, WM_PASTE, 0, 0);
      else if (ctrl)
        Send(ctx, WM_COPY, 0, 0);
      break;
    case VK_DELETE:
      if (shift)
        Send(ctx, WM_CUT, 0, 0);
      else if (!ctrl)
        Send(ctx, WM_CLEAR, 0, 0);
      break;
    case 'A':
      if (ctrl) Send(ctx, kMsgSelectAll, shift, 0);
      break;
    case 'C':
      if (ctrl && !shift)
        Send(ctx, WM_COPY, 0, 0);
      else if (!ctrl && !shift)
        TrackView_ResumeFollowingPlayback(ctx);
      break;
    case 'V':
      if (ctrl) {
        if (shift)
          Send(ctx, kMsgPasteInsert, 0, 0);
        else
          Send(ctx, WM_PASTE, 0, 0);
      }
      break;
    case 'X':
      if (ctrl && !shift) Send(ctx, WM_CUT, 0, 0);
      break;
    case 'Y':
      if (ctrl) Send(ctx, WM_UNDO, 1, 0);
      break;
    case 'Z':
      // Shift is exactly 0 or 1 here, so Ctrl+Shift+Z sends the same message as Ctrl+Y.
      if (ctrl) Send(ctx, WM_UNDO, shift, 0);
      break;
    case VK_DECIMAL:
    case VK_OEM_PERIOD:
    case VK_OEM_5:
      TrackView_ResumeFollowingPlayback(ctx);
      break;
    case VK_F10:
      // A position of -1 is how Windows marks a context menu asked for from the keyboard.
      if (shift) Send(ctx, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ctx->window), -1);
      break;
    case VK_APPS:
      Send(ctx, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ctx->window), -1);
      break;
    default:
      break;
  }
}

}  // namespace

// Runs at the end of every key-down path, after the panes had their chance to read the cancelled
// key. A key-up leaves the held key alone, so letting go of a chord's first key does not end the
// chord.
void TrackView_ClearCancelledKey(TrackViewContext* ctx, UINT message) {
  if (ctx && message == WM_KEYDOWN && (ctx->pendingKey.flags & kKeyCancelled)) ctx->pendingKey = {};
}

LRESULT TrackView_OnKey(TrackViewContext* ctx, UINT message, UINT key, LPARAM keyData) {
  if (!ctx) return 0;
  const bool keyDown = message == WM_KEYDOWN;
  // Marked, not cleared: a pane handling this second key still needs the first one. A key being
  // replayed is exempt, or it would cancel itself.
  if (keyDown && (ctx->pendingKey.flags & kKeyPending) && !(ctx->pendingKey.flags & kKeyFiring))
    ctx->pendingKey.flags |= kKeyCancelled;
  if (keyDown && key != VK_SHIFT) TrackView_StopMiddleScroll(ctx);
  const bool modifier = key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU;
  if (keyDown && key == VK_ESCAPE) {
    if (TrackViewPane* pane = HitPane(ctx)) pane->handlers->OnMessage(ctx, pane, WM_CANCELMODE, 0, 0);
  } else if (modifier && ctx->dragMode == 0 && !(ctx->state & (kStateMiddleScrolling | kStateNoModifierCursor)) &&
             ctx->dragMode != kDragModeNoHitTest) {
    TrackViewPane* pane = HitPane(ctx);
    // Panes may show another cursor while a modifier is down, so it is set on the press and the
    // release without waiting for the mouse to move. A pane without a choice gets the arrow.
    LPCWSTR id = pane && pane->handlers->GetCursor ? pane->handlers->GetCursor(ctx, pane, ctx->hitCode) : IDC_ARROW;
    if (HCURSOR cursor = LoadCursorW(nullptr, id ? id : IDC_ARROW)) SetCursor(cursor);
  }
  if (NotifyFocusThenEventArea(ctx, message, key, keyData)) {
    TrackView_ClearCancelledKey(ctx, message);
    return 0;
  }
  if (keyDown) {
    if (key == VK_RETURN && !(keyData & kAutoRepeatBit)) {
      TrackView_PlayOrStop(ctx);
    } else if (key == VK_ESCAPE && GetCapture() != ctx->window) {
      // The capture is looked at after the pane got WM_CANCELMODE, so a pane that let the mouse go
      // there does not keep Escape from stopping playback.
      TrackView_HostStop(ctx, 0);
    } else if (key == VK_SPACE) {
      // Space starts playback only when the stop call answers 0, that is, when it reports nothing
      // stopped.
      if (!TrackView_HostStop(ctx, g_trackViewSettings.spacebarPauses)) TrackView_HostPlay(ctx, Down(VK_SHIFT));
    }
  }
  // During a drag the key table is skipped, though the transport keys above still work. Key-ups
  // end here too, since the table is for presses.
  if (ctx->dragMode != 0 || !keyDown) {
    if (!keyDown && ctx->dragMode == 0 && (key == VK_LEFT || key == VK_RIGHT) && !Down(VK_CONTROL) &&
        (ctx->state & kStateStepping)) {
      // Releasing Left or Right ends the stepping. The flag goes first, so a second release does
      // not call StepEnd again.
      ctx->state &= ~kStateStepping;
      if (ctx->transport && ctx->transport->StepEnd) ctx->transport->StepEnd(ctx);
    }
    TrackView_ClearCancelledKey(ctx, message);
    return 0;
  }
  OnKeyDownTable(ctx, key);
  TrackView_ClearCancelledKey(ctx, message);
  return 0;
}

int TrackView_PostDelayedKey(TrackViewContext* ctx, UINT key, LPARAM keyData, UINT delay) {
  // A key that is firing is still pending, so a handler cannot hold a new key in the middle of a
  // replay; it gets 0.
  if (!ctx || (ctx->pendingKey.flags & (kKeyPending | kKeyCancelled))) return 0;
  ctx->pendingKey = {};
  ctx->pendingKey.key = key;
  ctx->pendingKey.keyData = static_cast<uint32_t>(keyData);
  ctx->pendingKey.focusPane = ctx->focusPane;
  ctx->pendingKey.flags = kKeyPending;
  ctx->pendingKey.deadline = kNoDeadline;
  if (delay && ctx->window) {
    // The delay counts from when the key was typed: a key handled late (the
    // window thread was busy) waits only what is left of it.
    ctx->pendingKey.deadline = TrackView_KeyTypedAt() + delay;
    // The signed difference stays right when the tick count wraps. Typed at 1000 with a delay of
    // 500 and handled at 1200, the key waits 300 ms; handled at 1700, the difference is -200 and
    // the timer gets the minimum of 1 ms.
    const int32_t left = static_cast<int32_t>(ctx->pendingKey.deadline - GetTickCount());
    const UINT wait = static_cast<UINT>(std::clamp<int32_t>(left, 1, static_cast<int32_t>(delay)));
    ctx->pendingKey.timerId = static_cast<uint32_t>(SetTimer(ctx->window, kTimerDelayedKey, wait, nullptr));
  }
  return 1;
}

void TrackView_DropHeldKey(TrackViewContext* ctx) {
  if (!ctx || ctx->pendingKey.flags != kKeyPending) return;
  if (ctx->window) KillTimer(ctx->window, kTimerDelayedKey);
  ctx->pendingKey = {};
}

bool TrackView_DelayedKeyLapsedAt(const TrackViewContext* ctx, DWORD typedAt) {
  if (!ctx || !(ctx->pendingKey.flags & kKeyPending) || ctx->pendingKey.deadline == kNoDeadline) return false;
  // A key typed exactly at the deadline still counts as in time. The signed difference again copes
  // with the tick count wrapping.
  return static_cast<int32_t>(typedAt - ctx->pendingKey.deadline) > 0;
}

// Replays the held key as a fresh key-down, then empties the slot whether or not the key was
// taken.
void TrackView_OnDelayedKeyTimer(TrackViewContext* ctx) {
  // Window timers repeat until killed, so this one has to go before the replay.
  if (ctx->window) KillTimer(ctx->window, kTimerDelayedKey);
  ctx->pendingKey.timerId = 0;
  if (ctx->pendingKey.flags & kKeyPending && !(ctx->pendingKey.flags & kKeyCancelled)) {
    ctx->pendingKey.flags |= kKeyFiring;
    TrackView_OnKey(ctx, WM_KEYDOWN, ctx->pendingKey.key, ctx->pendingKey.keyData);
  }
  ctx->pendingKey = {};
}

namespace {

// The digit of the held key ('0' to '9'), or -1.
int PendingDigit(const TrackViewContext* ctx) {
  // The held key can be any key a pane asked to delay, so the range check is what makes it a
  // digit.
  const UINT key = ctx->pendingKey.key;
  return (ctx->pendingKey.flags & kKeyPending) && key >= '0' && key <= '9' ? static_cast<int>(key - '0') : -1;
}

// Whether Shift was held with the first digit of a chord (the strip holds the
// key itself; its replay reads the keyboard anew).
bool g_digitChordExtends = false;

}  // namespace

LRESULT TrackView_OnTypedDigit(TrackViewContext* ctx, TrackViewPane* pane, int digit, bool shift, LPARAM keyData,
                               TypedNumberGoTo goTo) {
  if (!ctx || !goTo || digit < 0 || digit > 9) return 0;
  int first = PendingDigit(ctx);
  // Here `digit` is the held key itself coming back from the timer. It must not be paired with
  // itself: a held 4 would otherwise become 44.
  if (first >= 0 && (ctx->pendingKey.flags & kKeyFiring)) {
    // The time-out passed: the held digit goes alone.
    goTo(ctx, pane, digit, true, g_digitChordExtends || shift);
    return 1;
  }
  if (first >= 0 && TrackView_DelayedKeyLapsedAt(ctx, TrackView_KeyTypedAt())) {
    // Typed after the first digit's time-out (the window thread was busy and
    // handles both now): the first goes alone and this one begins a chord.
    if (ctx->window) KillTimer(ctx->window, kTimerDelayedKey);
    // The slot has to be emptied here: TrackView_OnKey has marked the held key cancelled, and
    // TrackView_PostDelayedKey below refuses while that mark is set.
    ctx->pendingKey = {};
    // Uses the Shift state of the first digit alone, before it is overwritten for the new chord.
    goTo(ctx, pane, first, true, g_digitChordExtends);
    first = -1;
  }
  if (first >= 0) {
    // The second key of the chord: the strip drops the held first key once
    // this message is handled.
    if (ctx->window) KillTimer(ctx->window, kTimerDelayedKey);
    // A held 1 followed by 2 goes to 12. Shift with either digit is enough to extend.
    goTo(ctx, pane, first * 10 + digit, false, g_digitChordExtends || shift);
    // Sets the cancelled mark whichever way the digit came in, so that TrackView_ClearCancelledKey
    // empties the slot.
    ctx->pendingKey.flags = kKeyPending | kKeyCancelled;
    return 1;
  }
  g_digitChordExtends = shift;
  TrackView_PostDelayedKey(ctx, static_cast<UINT>('0' + digit), keyData, TrackView_KeyChordTimeoutMs());
  return 1;
}

LRESULT TrackView_OnKeyCommand(TrackViewContext* ctx, UINT command, UINT modifiers, LPARAM keyData) {
  if (!ctx) return 0;
  if ((ctx->pendingKey.flags & kKeyPending) && !(ctx->pendingKey.flags & kKeyFiring))
    ctx->pendingKey.flags |= kKeyCancelled;
  const LRESULT answer = NotifyFocusThenEventArea(ctx, kNotifyKeyCommand, MAKELONG(command, modifiers), keyData);
  // A command that broke off a held key and was taken by a pane reports 0 and empties the slot. If
  // no pane took it, the cancelled key stays until the next key-down has been handled.
  if (answer && (ctx->pendingKey.flags & kKeyCancelled)) {
    ctx->pendingKey = {};
    return 0;
  }
  return answer;
}

// Shift alone zooms vertically, through the host if it offers that. All other combinations pick a
// duration and centre the view on the current time. Returns 0 when no zoom was done.
int TrackView_ZoomStep(TrackViewContext* ctx, int up, int shift, int ctrl, int alt) {
  if (!ctx) return 0;
  const int d = up ? -1 : 1;
  if (shift && !ctrl) {
    if (ctx->host && ctx->host->VerticalZoomStep) return ctx->host->VerticalZoomStep(ctx, d);
    return TrackView_Zoom(ctx, 0, d);
  }
  int64_t duration;
  if (ctrl) {
    // Ctrl prefers the selection in both directions; the fixed durations below apply when there is
    // none or it could not be zoomed to.
    if (ctx->selectionLength != 0 && TrackView_ZoomToSelection(ctx)) return 1;
    if (up) {
      const int64_t wide = int64_t(ctx->width) * kCtrlUpWidthFactor;
      // Ctrl+Up works in two stages. At a width of 1000 the wide view is 58049000 units: from
      // 63853900 units or more, a tenth above it, the first press goes there. From anything closer
      // the press goes to level 0.
      duration = ctx->visibleDuration * 10 >= wide * 11 ? wide : int64_t(ctx->width) * kUnitsPerPixelAtLevel0;
    } else {
      duration = TrackView_GetTimelineLengthOf(ctx);
    }
  } else {
    // With Alt, zooming in is done only while kInteractThumbnailsPending is set; zooming out is
    // not held back.
    if (alt && up && !(ctx->interaction & kInteractThumbnailsPending)) return 0;
    duration = TrackView_ZoomDuration(ctx, ctx->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel + d);
  }
  ZoomAroundCurrent(ctx, duration);
  return 1;
}

void TrackView_OnMouseWheel(TrackViewContext* ctx, HWND window, UINT /*message*/, WPARAM wparam, LPARAM lparam) {
  if (!ctx) return;
  const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
  // Windows counts 120 for a notch, and the division drops the rest: -240 gives 2 and 60 gives 0.
  const int n = std::abs(delta / kWheelUnit);
  const bool towardUser = delta < 0;
  const UINT keys = GET_KEYSTATE_WPARAM(wparam);
  bool ctrl = keys & MK_CONTROL;
  // The message can carry MK_CONTROL while the key itself is up. With this preference on, such a
  // turn counts as a plain one and zooms.
  if (ctrl && g_appPrefs.keyboardZoomSlider && !Down(VK_CONTROL)) ctrl = false;
  const bool alt = Down(VK_MENU);
  if (keys & MK_SHIFT) {
    if (!ctrl) {
      // A tenth of the visible duration for each notch, rounded up: 1005 gives 1005 - 904 = 101.
      const int64_t page = ctx->visibleDuration - ctx->visibleDuration * 9 / 10;
      TrackView_ScrollBy(ctx, (towardUser ? 1 : -1) * n * page, 0);
    } else if (n != 0) {
      // The event area nudges its selected events (or the rate while
      // playing); with nothing of its own to nudge the cursor moves.
      const int steps = towardUser ? n : -n;
      TrackViewPane* area = ctx->panes[kPaneEventArea];
      const LRESULT taken = area && area->handlers->OnNotify
                                ? area->handlers->OnNotify(ctx, area, kNotifyWheelNudge, static_cast<WPARAM>(steps), alt)
                                : 0;
      if (!taken) TrackView_NudgeCursor(ctx, steps, 0, alt);
    }
    return;
  }
  if (!ctrl) {
    if (ctx->panes[kPaneHorizontalBar]->flags & kPaneFlagNoHitTest) return;
    const int level = ctx->panes[kPaneHorizontalBar]->data.horizontal.zoomLevel + (towardUser ? n : -n);
    // Turning toward the user raises the level and shows more time. As with the keys, the range
    // does not fall below one unit per pixel.
    const int64_t duration = std::max<int64_t>(TrackView_ZoomDuration(ctx, level), ctx->width);
    const int64_t start = std::max<int64_t>(0, TrackView_GetCurrentTime(ctx) - duration / 2);
    if (alt && !(ctx->interaction & kInteractThumbnailsPending) && !towardUser) return;
    TrackView_SetVisibleRange(ctx, start, duration, kRangeKeepFollowing);
    TrackView_ScrollToCursor(ctx, kScrollCentre);
    return;
  }
  POINT p = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  // Wheel messages carry screen coordinates, while the pane rectangles are in client coordinates.
  if (window) ScreenToClient(window, &p);
  const int sign = towardUser ? 1 : -1;
  // Bus rows scroll themselves a wheel step a notch; elsewhere the track
  // rows move by whole rows.
  TrackViewPane* bus = ctx->panes[kPaneBusRows];
  if (bus->height > 0 && PtInRect(&bus->rect, p)) {
    for (int i = 0; i < n; ++i) bus->handlers->OnMessage(ctx, bus, WM_VSCROLL, towardUser ? SB_LINEDOWN : SB_LINEUP, 0);
    return;
  }
  TrackView_ScrollBy(ctx, 0, sign * n * ctx->rowUnit);
}
