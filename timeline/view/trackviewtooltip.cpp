/*
 * Drives one tooltip window that carries two tools: a hover tool whose record stays in
 * ctx->toolInfo, and a tracking tool whose record is rebuilt for each message. Hit tests only
 * store text and set state bits; TrackView_UpdateToolTip later compares those bits with
 * kStateTooltipActive and sends the messages. The tracking tip is added by TrackView_ShowToolTip,
 * moved by further calls, and deleted by TrackView_HideToolTip, which a polling timer also
 * reaches. Both tools share one activation state, so switching the hover tool off also takes down
 * the tracking tip.
 */
#include "timeline/view/trackviewtooltip.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"

namespace {

constexpr UINT_PTR kHoverToolId = 1;
constexpr UINT_PTR kTrackingToolId = 2;
constexpr int kAutoPopMs = 60000;
constexpr UINT kHideCheckMs = 200;
constexpr int kScreenMargin = 16;
constexpr int kTrackViewTooltipUiFontDefault = 100;
// The record up to its lParam: every common-controls version takes this size.
const UINT kToolInfoSize = static_cast<UINT>(offsetof(TOOLINFOW, lpReserved));

// The control finds a tool by hwnd and uId, so a freshly built record serves to add, update or
// delete it. The text points into ctx->trackingText, which must be filled before the record is
// sent to add or update the tool.
TOOLINFOW TrackingTool(TrackViewContext* ctx) {
  TOOLINFOW info{};
  info.cbSize = kToolInfoSize;
  info.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
  info.hwnd = ctx->window;
  info.uId = kTrackingToolId;
  info.rect = ctx->panes[kPaneEventArea]->rect;
  info.hinst = GetModuleHandleW(nullptr);
  info.lpszText = ctx->trackingText;
  return info;
}

}  // namespace

int LstrCmpN(const wchar_t* a, const wchar_t* b, int n) {
  if (n < 0) return 0;
  // The extra zeroed element ends the string when wcsncpy stops at n without writing a terminator.
  // A null string compares as an empty one; "abcd" and "abce" with n = 3 compare equal.
  std::vector<wchar_t> x(static_cast<size_t>(n) + 1, 0), y(static_cast<size_t>(n) + 1, 0);
  if (a) wcsncpy(x.data(), a, n);
  if (b) wcsncpy(y.data(), b, n);
  return lstrcmpW(x.data(), y.data());
}

void TrackView_CreateToolTip(TrackViewContext* ctx) {
  if (!ctx || !ctx->window) return;
  ctx->state &= ~kStateTooltipActive;
  ctx->tooltip = CreateWindowExW(WS_EX_NOPARENTNOTIFY, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ctx->window, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (!ctx->tooltip) return;
  TOOLINFOW& info = ctx->toolInfo;
  info = {};
  info.cbSize = kToolInfoSize;
  info.hwnd = ctx->window;
  info.uId = kHoverToolId;
  info.rect = ctx->panes[kPaneEventArea]->rect;
  info.hinst = GetModuleHandleW(nullptr);
  info.lpszText = ctx->tooltipText;
  SendMessageW(ctx->tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kAutoPopMs);
  // The control starts switched off to match the cleared kStateTooltipActive;
  // TrackView_UpdateToolTip relies on the two agreeing.
  SendMessageW(ctx->tooltip, TTM_ACTIVATE, FALSE, 0);
  SendMessageW(ctx->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(ctx->tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  ctx->trackingToolAdded = FALSE;
}

void TrackView_DestroyToolTip(TrackViewContext* ctx) {
  if (!ctx) return;
  if (ctx->window) KillTimer(ctx->window, kTimerTooltipHide);
  if (ctx->tooltip) DestroyWindow(ctx->tooltip);
  ctx->tooltip = nullptr;
  ctx->trackingToolAdded = FALSE;
  ctx->state &= ~kStateTooltipActive;
}

// The hover text survives in ctx->tooltipText and goes into the new window, but a tracking tip
// that was up does not come back.
void TrackView_RecreateToolTips(TrackViewContext* ctx) {
  TrackView_DestroyToolTip(ctx);
  TrackView_CreateToolTip(ctx);
}


void TrackView_SetHitTooltip(TrackViewContext* ctx, UINT stringId) {
  if (!ctx) return;
  wchar_t text[kTooltipTextChars] = {};
  if (QzLoadString(nullptr, stringId, text, kTooltipTextChars) <= 0) text[0] = 0;
  TrackView_SetHitTooltipText(ctx, text);
}

void TrackView_SetHitTooltipText(TrackViewContext* ctx, const wchar_t* text) {
  if (!ctx) return;
  wchar_t copy[kTooltipTextChars] = {};
  if (text) lstrcpynW(copy, text, kTooltipTextChars);
  // Comparing the shortened copy lets an overlong text match its stored form, so repeated hit
  // tests over one part do not ask for a text update each time.
  if (wcscmp(copy, ctx->tooltipText) != 0) {
    wcscpy(ctx->tooltipText, copy);
    ctx->state |= kStateTooltipTextChanged;
  }
  ctx->state |= kStateHitWantsTooltip;
}

void TrackView_ShowHoverTip(TrackViewContext* ctx, const wchar_t* text) {
  if (!ctx) return;
  const bool tracking = ctx->trackingToolAdded != FALSE;
  if (tracking) TrackView_HideToolTip(ctx);
  // The tool takes the hit pane's rectangle when it is switched on again (a
  // tracking tip, or a tip of another pane, left it on with another one).
  const uint32_t pane = (ctx->hitCode >> 16) & 0x1f;
  const RECT& rect = ctx->panes[pane < kTrackViewPaneCount ? pane : 0]->rect;
  // Clearing the bit sends nothing by itself; it makes the next TrackView_UpdateToolTip see a
  // change and go through activation, which sets the new rectangle.
  if (tracking || !EqualRect(&ctx->toolInfo.rect, &rect)) ctx->state &= ~kStateTooltipActive;
  TrackView_SetHitTooltipText(ctx, text);
}

void TrackView_ClearHoverTip(TrackViewContext* ctx) {
  if (!ctx) return;
  // Keeping the wish set stops TrackView_UpdateToolTip from taking its switch-off branch, which
  // would hide the tracking tip as well.
  ctx->state |= kStateHitWantsTooltip;
  if (!ctx->tooltipText[0]) return;
  ctx->tooltipText[0] = 0;
  ctx->state &= ~kStateTooltipTextChanged;
  if (!ctx->tooltip) return;
  SendMessageW(ctx->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ctx->toolInfo));
  SendMessageW(ctx->tooltip, TTM_POP, 0, 0);
}

// Sends messages only on a change: a switch on brings rectangle and text along, while an unchanged
// state with new text sends the text alone. The change bit is dropped in every case.
void TrackView_UpdateToolTip(TrackViewContext* ctx) {
  if (!ctx || !ctx->tooltip) {
    if (ctx) ctx->state &= ~kStateTooltipTextChanged;
    return;
  }
  const bool wants = ctx->state & kStateHitWantsTooltip;
  const bool active = ctx->state & kStateTooltipActive;
  if (wants != active) {
    if (wants) {
      ctx->state |= kStateTooltipActive;
      SendMessageW(ctx->tooltip, TTM_ACTIVATE, TRUE, 0);
      const uint32_t pane = (ctx->hitCode >> 16) & 0x1f;
      ctx->toolInfo.rect = ctx->panes[pane < kTrackViewPaneCount ? pane : 0]->rect;
      SendMessageW(ctx->tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ctx->toolInfo));
      SendMessageW(ctx->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ctx->toolInfo));
    } else {
      ctx->state &= ~kStateTooltipActive;
      SendMessageW(ctx->tooltip, TTM_ACTIVATE, FALSE, 0);
      TrackView_HideToolTip(ctx);
    }
  } else if (ctx->state & kStateTooltipTextChanged) {
    SendMessageW(ctx->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ctx->toolInfo));
  }
  ctx->state &= ~kStateTooltipTextChanged;
}

// The first call adds the tool and takes the hide rectangle; later calls only change the text and
// position until the tip is hidden.
void TrackView_ShowToolTip(TrackViewContext* ctx, int x, int y, const wchar_t* text, const RECT* hideRect) {
  if (!ctx || !ctx->tooltip || !text) return;
  POINT at = {x, y};
  ClientToScreen(ctx->window, &at);
  if (!ctx->trackingToolAdded) {
    wcsncpy(ctx->trackingText, text, kTrackingTextMax);
    ctx->trackingText[kTrackingTextMax] = 0;
    TOOLINFOW info = TrackingTool(ctx);
    SendMessageW(ctx->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    ctx->trackingToolAdded = TRUE;
    // The control is switched on here directly, so the state bit must follow, or the next update
    // would misjudge whether the control is on.
    ctx->state |= kStateTooltipActive;
    SendMessageW(ctx->tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(ctx->tooltip, TTM_ACTIVATE, TRUE, 0);
    SendMessageW(ctx->tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    // A tip without a rectangle goes when the pointer leaves the window.
    if (hideRect) ctx->tooltipHideRect = *hideRect;
    else GetClientRect(ctx->window, &ctx->tooltipHideRect);
    // The timer polls the cursor because the window gets no ordinary mouse moves once the pointer
    // is outside it.
    SetTimer(ctx->window, kTimerTooltipHide, kHideCheckMs, nullptr);
  } else if (LstrCmpN(ctx->trackingText, text, kTrackingTextMax) != 0) {
    wcsncpy(ctx->trackingText, text, kTrackingTextMax);
    ctx->trackingText[kTrackingTextMax] = 0;
    TOOLINFOW info = TrackingTool(ctx);
    SendMessageW(ctx->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  }
  SIZE extent = {0, 0};
  HDC dc = GetDC(ctx->window);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, QzGetUIFont(kTrackViewTooltipUiFontDefault));
    GetTextExtentPoint32W(dc, ctx->trackingText, lstrlenW(ctx->trackingText), &extent);
    SelectObject(dc, old);
    ReleaseDC(ctx->window, dc);
  }
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // The upper limit is applied first and the left edge last, so a text wider than the desktop
  // starts at its left. On a desktop from 0 to 1920, a text 100 wide is placed at 1804 at most.
  at.x = std::max<LONG>(left, std::min<LONG>(at.x, right - extent.cx - kScreenMargin));
  at.y = std::max<LONG>(top, std::min<LONG>(at.y, bottom - extent.cy));
  SendMessageW(ctx->tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
}

void TrackView_HideToolTip(TrackViewContext* ctx) {
  if (!ctx) return;
  if (ctx->tooltip && ctx->trackingToolAdded) {
    TOOLINFOW info = TrackingTool(ctx);
    SendMessageW(ctx->tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    SendMessageW(ctx->tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  ctx->trackingToolAdded = FALSE;
  if (ctx->window) KillTimer(ctx->window, kTimerTooltipHide);
}

// The hover tool is added without TTF_SUBCLASS, so the control learns of mouse messages only
// through this relay.
void TrackView_RelayToToolTip(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->tooltip) return;
  MSG msg{};
  msg.hwnd = ctx->window;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = GetMessageTime();
  GetCursorPos(&msg.pt);
  SendMessageW(ctx->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void TrackView_OnTooltipTimer(TrackViewContext* ctx) {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(ctx->window, &p);
  if (!PtInRect(&ctx->tooltipHideRect, p)) TrackView_HideToolTip(ctx);
}
