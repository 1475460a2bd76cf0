/*
 * Creates, places and hides the system caret of the strip's window. TrackView_StartCaretBlink
 * hides it and starts a timer, and TrackView_OnCaretTimer brings it back through
 * TrackView_ShowCaret. One flag records that the caret is shown, another that the timer is
 * pending; TrackView_StopCaretBlink ends both states.
 */
#include "timeline/view/layout/trackviewcaret.h"

#include "timeline/view/layout/trackviewmapping.h"

namespace {

bool HasFocus(const TrackViewContext* ctx) { return ctx->window && GetFocus() == ctx->window; }

SIZE CaretSize(TrackViewContext* ctx) {
  SIZE size = {1, ctx->height};
  if (ctx->focusPane != kPaneEventArea) {
    TrackViewPane* pane = ctx->panes[ctx->focusPane];
    // A pane without OnNotify, or one that leaves the size alone, ends up with 0 x 0.
    size = {0, 0};
    if (pane->handlers->OnNotify) pane->handlers->OnNotify(ctx, pane, kNotifyCaretSize, 0, reinterpret_cast<LPARAM>(&size));
  }
  return size;
}

}  // namespace

void TrackView_CreateCaret(TrackViewContext* ctx) {
  if (!ctx || !ctx->window) return;
  const SIZE size = CaretSize(ctx);
  ctx->caretWidth = size.cx;
  ctx->caretHeight = size.cy;
  ctx->caretCreated = CreateCaret(ctx->window, nullptr, size.cx, size.cy);
  ctx->state &= ~kStateCaretShown;
  ctx->interaction &= ~kInteractCaretBlinkPending;
}

void TrackView_DestroyCaret(TrackViewContext* ctx) {
  if (!ctx) return;
  TrackView_StopCaretBlink(ctx);
  if (ctx->caretCreated) DestroyCaret();
  ctx->caretCreated = FALSE;
}

void TrackView_StartCaretBlink(TrackViewContext* ctx) {
  if (!ctx || !ctx->window) return;
  if (ctx->state & kStateCaretShown) {
    HideCaret(ctx->window);
    ctx->state &= ~kStateCaretShown;
  }
  KillTimer(ctx->window, kTimerCaret);
  ctx->interaction |= kInteractCaretBlinkPending;
  // Half a blink period: at 530 ms the caret returns after 265 ms.
  SetTimer(ctx->window, kTimerCaret, GetCaretBlinkTime() / 2, nullptr);
}

int TrackView_StopCaretBlink(TrackViewContext* ctx) {
  if (!ctx) return 0;
  if (!(ctx->state & kStateCaretShown) && !(ctx->interaction & kInteractCaretBlinkPending)) return 0;
  if (ctx->window) {
    // HideCaret calls add up, so it is made only while the flag says a ShowCaret is outstanding.
    if (ctx->state & kStateCaretShown) HideCaret(ctx->window);
    KillTimer(ctx->window, kTimerCaret);
  }
  ctx->state &= ~kStateCaretShown;
  ctx->interaction &= ~kInteractCaretBlinkPending;
  return 1;
}

void TrackView_ShowCaret(TrackViewContext* ctx) {
  if (!ctx || !HasFocus(ctx) || !ctx->caretCreated) return;
  const bool following = (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
  if (ctx->focusPane == kPaneEventArea && following) return;
  // Hides a shown caret first, which keeps ShowCaret below paired with one HideCaret.
  TrackView_StopCaretBlink(ctx);
  POINT at;
  if (ctx->focusPane == kPaneEventArea) {
    const TrackViewPane& area = *ctx->panes[kPaneEventArea];
    const int x = TrackView_TimeToX(ctx, ctx->cursor);
    // With left 100 and width 50, x from 100 to 149 passes; elsewhere the caret stays hidden.
    if (x < area.rect.left || x > area.rect.left + area.width - 1) return;
    at = {x, area.rect.top};
  } else {
    TrackViewPane* pane = ctx->panes[ctx->focusPane];
    at = {-1, -1};
    if (pane->handlers->OnNotify) pane->handlers->OnNotify(ctx, pane, kNotifyCaretPosition, 0, reinterpret_cast<LPARAM>(&at));
    if (!PtInRect(&pane->rect, at)) return;
  }
  SetCaretPos(at.x, at.y);
  ShowCaret(ctx->window);
  ctx->state |= kStateCaretShown;
}

void TrackView_OnCaretTimer(TrackViewContext* ctx) {
  KillTimer(ctx->window, kTimerCaret);
  // A timer message already queued can still arrive after KillTimer, so the flag decides whether
  // the caret is still wanted.
  if (ctx->interaction & kInteractCaretBlinkPending) {
    ctx->interaction &= ~kInteractCaretBlinkPending;
    TrackView_ShowCaret(ctx);
  }
}
