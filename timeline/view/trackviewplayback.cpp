/*
 * Keeps the play line and the view in step with playback. The start handler saves the view and the
 * cursor, each new position moves the line and scrolls if following calls for it, and the stop
 * handler compares against what was saved to decide whether the view goes back. The line is drawn
 * by inverting pixels, so ctx->playLineX must always tell where it stands, or it could not be
 * removed. Following can be suspended and resumed while playback runs on.
 */
#include "timeline/view/trackviewplayback.h"

#include <algorithm>

#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"

namespace {

constexpr int kBusRowLineInset = 6;

// Draws and erases alike, since inverting the same pixels twice restores them. An x outside the
// event area, such as kPlayLineNone, draws nothing.
void InvertPlayLine(TrackViewContext* ctx, int x) {
  if (!ctx->window) return;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  if (x < area.rect.left || x >= area.rect.right) return;
  HDC dc = GetDC(ctx->window);
  if (!dc) return;
  PatBlt(dc, x, area.rect.top, 1, ctx->height, DSTINVERT);
  const TrackViewPane& bus = *ctx->panes[kPaneBusRows];
  if (bus.height > kBusRowLineInset)
    PatBlt(dc, x, bus.rect.top + kBusRowLineInset, 1, bus.height - kBusRowLineInset, DSTINVERT);
  ReleaseDC(ctx->window, dc);
}

}  // namespace

void TrackView_OnPlaybackStarted(TrackViewContext* ctx, int64_t start) {
  if (!ctx) return;
  TrackView_StopCaretBlink(ctx);
  TrackView_SetPlaying(ctx, 1);
  ctx->playPosition = ctx->cursor;
  // Saved before the view may jump to `start` below, so stopping can return to the view the user
  // had.
  ctx->viewAtPlayStart = ctx->visibleStart;
  ctx->cursorAtPlayStart = ctx->cursor;
  ctx->state &= ~(kStateFollowSuspended | kStateStepping);
  // Marking the view as scrolled from the start lets the jump below count as following when
  // playback stops.
  ctx->state |= kStateFollowJumpPending | kStateFollowScrolled;
  ctx->playLineOffset = 0;
  if (ctx->transport && ctx->transport->PlaybackChanged) ctx->transport->PlaybackChanged(ctx, 1);
  // A negative start asks for no jump, and a start exactly at the right end still counts as
  // visible.
  if (start >= 0 && (start < ctx->visibleStart || start > ctx->visibleStart + ctx->visibleDuration))
    TrackView_SetVisibleRange(ctx, start, ctx->visibleDuration, kRangeKeepFollowing | kRangeCaretOnlyWhenSame);
}

void TrackView_SetPlayPosition(TrackViewContext* ctx, int64_t time) {
  if (!ctx || time == ctx->playPosition) return;
  ctx->playPosition = time;
  if (!(ctx->state & kStatePlaying)) {
    ctx->playLineX = kPlayLineNone;
    return;
  }
  int x = TrackView_TimeToX(ctx, time);
  // Many positions fall on the same pixel; the line is then left alone and only the stored time
  // changes.
  if (x == ctx->playLineX) return;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int a = area.width;
  // The part of the event area that is wider than the timeline: an area of 1020 pixels and a width
  // of 1000 give 20. In page mode the view turns when the line passes the last 10 of them or
  // leaves on the left.
  const int m = a - ctx->width;
  bool scroll = false;
  const bool centred = ctx->state & kStateCentredFollow;
  if (g_trackViewSettings.followPlayback && !(ctx->state & kStateFollowSuspended)) {
    int leftBand = 0, rightBand = m / 2;
    bool decide = true;
    if (centred) {
      const int c = a / 2;
      if (ctx->state & kStateFollowJumpPending) {
        if (x < area.rect.left || x > area.rect.right - m) {
          ctx->state &= ~kStateFollowJumpPending;
          // The line keeps the place where it left the view and slides to the centre from there.
          // With an area of 1000 at left 0, leaving at x 990 gives an offset of 490. An offset
          // past either edge, say from x 1600, becomes 0 and the line goes straight to the centre.
          ctx->playLineOffset = x - c - area.rect.left;
          if (ctx->playLineOffset < -c || ctx->playLineOffset > c) ctx->playLineOffset = 0;
        } else {
          // Until the line leaves the view after a start or resume, it runs over a view that
          // stands still.
          decide = false;
        }
      } else if (ctx->playLineOffset != 0) {
        // Each later step brings the line one pixel nearer to the centre.
        ctx->playLineOffset += ctx->playLineOffset > 0 ? -1 : 1;
      }
      // The two bands meet at the line's wanted place. Offset 490 gives 990 and 10, so x 990 is
      // the one position that does not scroll; at offset 0 that is x 500.
      leftBand = a - (c - ctx->playLineOffset);
      rightBand = c - ctx->playLineOffset;
    }
    if (decide) scroll = x < area.rect.left + leftBand || x > area.rect.right - rightBand;
  }
  // The old line has to go before the view scrolls, while the pixels under it are still those it
  // was drawn on.
  InvertPlayLine(ctx, ctx->playLineX);
  ctx->playLineX = kPlayLineNone;
  if (scroll) {
    // Decides how far behind the position the new view starts: just the margin when running on, or
    // a full width when the position went back past the left edge.
    int d = x < area.rect.left ? ctx->width : m;
    if (centred) d = a / 2 + ctx->playLineOffset;
    TrackView_SetVisibleRange(ctx, time - TrackView_PixelsToDuration(ctx, d), ctx->visibleDuration,
                              kRangeKeepFollowing);
    ctx->state |= kStateFollowScrolled;
    x = TrackView_TimeToX(ctx, time);
  }
  if (x >= area.rect.left && x < area.rect.right) {
    InvertPlayLine(ctx, x);
    ctx->playLineX = x;
  }
  ctx->interaction |= kInteractHitStale;
  TrackView_InvalidatePaneRect(ctx, kPaneRuler);
  MSG waiting;
  // The repaint is forced only when no message is waiting, so that scrolling does not hold up
  // input.
  if (scroll && ctx->window && !PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) UpdateWindow(ctx->window);
}

void TrackView_OnPlaybackStopped(TrackViewContext* ctx) {
  if (!ctx) return;
  InvertPlayLine(ctx, ctx->playLineX);
  TrackView_SetPlaying(ctx, 0);
  ctx->state &= ~kStateStepping;
  ctx->playLineX = kPlayLineNone;
  const bool viewMoved = ctx->visibleStart != ctx->viewAtPlayStart;
  const bool cursorMoved = ctx->cursor != ctx->cursorAtPlayStart;
  const bool scrolledByFollowing = (ctx->state & kStateFollowScrolled) && !(ctx->state & kStateFollowSuspended);
  // The old view returns only if following alone moved it. If the cursor moved or the user
  // suspended following, the view stays near the cursor instead.
  if (!viewMoved || cursorMoved || !scrolledByFollowing)
    TrackView_ScrollToCursor(ctx, kScrollKeepVisible);
  else
    TrackView_SetVisibleRange(ctx, ctx->viewAtPlayStart, ctx->visibleDuration,
                              kRangeKeepFollowing | kRangeCaretOnlyWhenSame);
  if (ctx->transport && ctx->transport->PlaybackChanged) ctx->transport->PlaybackChanged(ctx, 0);
  TrackView_InvalidateTimeReadouts(ctx);
  TrackView_StartCaretBlink(ctx);
}

void TrackView_StopFollowingPlayback(TrackViewContext* ctx) {
  if (!ctx || (ctx->state & kStateFollowSuspended)) return;
  // Clearing this mark keeps the stop handler from undoing a view the user chose, even if
  // following is resumed but has not scrolled since.
  ctx->state &= ~kStateFollowScrolled;
  ctx->state |= kStateFollowSuspended;
  if (!(ctx->state & kStateCaretShown) && ctx->focusPane == kPaneEventArea) TrackView_StartCaretBlink(ctx);
}

void TrackView_ResumeFollowingPlayback(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->state &= ~kStateFollowSuspended;
  // In centred mode the line may again run to the edge before the view begins to move with it.
  ctx->state |= kStateFollowJumpPending;
  TrackView_StopCaretBlink(ctx);
  TrackView_ScrollToCursor(ctx, kScrollCentre);
}

void TrackView_HostPlay(TrackViewContext* ctx, int mode) {
  if (ctx && ctx->transport && ctx->transport->Play) ctx->transport->Play(ctx, mode);
}

int TrackView_HostStop(TrackViewContext* ctx, int moveCursor) {
  if (ctx && ctx->transport && ctx->transport->Stop) return ctx->transport->Stop(ctx, moveCursor);
  // A missing Stop counts as nothing stopped, so the toggles below go on to Play.
  return 0;
}

void TrackView_TogglePlay(TrackViewContext* ctx, int mode) {
  if (!TrackView_HostStop(ctx, g_trackViewSettings.spacebarPauses)) TrackView_HostPlay(ctx, mode);
}

void TrackView_PlayOrStop(TrackViewContext* ctx) {
  if (!TrackView_HostStop(ctx, 1)) TrackView_HostPlay(ctx, 0);
}

void TrackView_HostRecord(TrackViewContext* ctx, int arg) {
  if (ctx && ctx->transport && ctx->transport->Record) ctx->transport->Record(ctx, arg);
}

int TrackView_IsPlaying(const TrackViewContext* ctx) { return ctx && (ctx->state & kStatePlaying) ? 1 : 0; }

// Changes the flag alone; the transport is not called and the line is not touched.
void TrackView_SetPlaying(TrackViewContext* ctx, int on) {
  if (!ctx) return;
  if (on)
    ctx->state |= kStatePlaying;
  else
    ctx->state &= ~kStatePlaying;
}

void TrackView_SetLoop(TrackViewContext* ctx, int on) {
  if (!ctx) return;
  if (on)
    ctx->state |= kStateLoopOn;
  else
    ctx->state &= ~kStateLoopOn;
}
