/*
 * Draws the frame of a hovered item straight onto the strip's window and takes it off again.
 * TrackView_SetHoverFrame keeps the frame's rectangle, id, painter and clip in the context, and
 * EraseFrame works from those stored values, so the old frame has to go before the new values are
 * written. A global remembers the strip that was last given a frame. Without a painter the frame
 * is a plain edge, erased by filling its border.
 */
#include "timeline/view/trackviewhover.h"

#include "ui/skinlook.h"

namespace {

constexpr int kFrameBar = 2;
TrackViewContext* g_hoverStrip = nullptr;

void ClipTo(HDC dc, const RECT* clip) {
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
}

void EraseFrame(TrackViewContext* ctx, HDC dc) {
  const int saved = SaveDC(dc);
  ClipTo(dc, ctx->hoverClip);
  if (ctx->hoverPainter) {
    ctx->hoverPainter(ctx, dc, &ctx->hoverRect, ctx->hoverId, 0);
  } else {
    const RECT& r = ctx->hoverRect;
    HBRUSH face = Skin_GetBrush(COLOR_BTNFACE);
    // One outer and one inner edge line make the border two pixels wide. The four bars cover just
    // that border, so the inside of the item keeps its pixels.
    const RECT bars[4] = {{r.left, r.top, r.right, r.top + kFrameBar},
                          {r.left, r.bottom - kFrameBar, r.right, r.bottom},
                          {r.left, r.top + kFrameBar, r.left + kFrameBar, r.bottom - kFrameBar},
                          {r.right - kFrameBar, r.top + kFrameBar, r.right, r.bottom - kFrameBar}};
    for (const RECT& bar : bars) FillRect(dc, &bar, face);
  }
  RestoreDC(dc, saved);
}

}  // namespace

void TrackView_SetHoverFrame(TrackViewContext* ctx, const RECT* rect, uint32_t id, TrackViewHoverPainter painter,
                             const RECT* clip) {
  if (!ctx) return;
  if (!rect) id = 0;
  if (id == ctx->hoverId) return;
  HDC dc = ctx->window ? GetDC(ctx->window) : nullptr;
  if (ctx->hoverId != 0) {
    if (dc) EraseFrame(ctx, dc);
    ctx->hoverPainter = nullptr;
    ctx->hoverClip = nullptr;
    ctx->hoverId = 0;
    if (g_hoverStrip == ctx) g_hoverStrip = nullptr;
  }
  if (id != 0) {
    ctx->hoverPainter = painter;
    ctx->hoverRect = *rect;
    ctx->hoverId = id;
    // The pointer is stored, not the rectangle, so it has to stay valid until this frame has been
    // erased.
    ctx->hoverClip = clip;
    g_hoverStrip = ctx;
    if (dc) {
      const int saved = SaveDC(dc);
      ClipTo(dc, clip);
      if (painter) {
        painter(ctx, dc, rect, id, 1);
      } else {
        RECT edge = *rect;
        DrawEdge(dc, &edge, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_RECT);
      }
      RestoreDC(dc, saved);
    }
  }
  if (dc) ReleaseDC(ctx->window, dc);
}

TrackViewContext* TrackView_HoverWindow() { return g_hoverStrip; }

void TrackView_RepaintHoverItem(TrackViewContext* ctx, HDC, const RECT* rect, uint32_t, int draw) {
  if (!rect) return;
  if (draw) RedrawWindow(ctx->window, rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  else InvalidateRect(ctx->window, rect, FALSE);
}
