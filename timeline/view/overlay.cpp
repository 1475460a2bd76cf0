/*
 * Paints two overlays on a strip: the snap line, blended over what is there, and the placement
 * bracket, filled solid. TrackView_SetSnapLine stores the line's state in the context and
 * invalidates the window; TrackView_DrawSnapLine reads that state at paint time, turns the snap
 * time into an x and sends the line, then its glow rows, through TrackView_BlendHighlightColumn.
 * The bracket takes its times from the context and its rows from the track's row layout.
 */
#include "timeline/view/overlay.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/timequantize.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"


namespace {

constexpr int kFullStrength = 255;
constexpr int kGlowBase = 3825;
constexpr int kGlowStep = 255;
constexpr int kGlowDivisor = 16;
constexpr int kColumnAlphas[4] = {128, 192, 128, 64};  // centre, then 1, 2 and 3 columns away
// Both bits are set only where y mod 8 is 6 or 7, so a dotted line repeats six full rows and two
// rows with the centre alone.
constexpr int kDottedRowBits = 0x6;
constexpr int kBracketLineRow = 5;
constexpr int kBracketBarTop = 2, kBracketBarBottom = 9;
constexpr int kBracketBoxTop = 10, kBracketBoxBottomInset = 3;
constexpr int kOverlayCoordinateLimit = 16384;

int OverlayClamp(int v) { return std::clamp(v, -kOverlayCoordinateLimit, kOverlayCoordinateLimit); }

// An opaque text call with an empty string fills the rectangle in the background colour, so no
// brush is needed. The DC keeps that background colour afterwards, so the caller has to restore
// it.
void OverlayFill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  RECT r = {OverlayClamp(left), OverlayClamp(top), OverlayClamp(right), OverlayClamp(bottom)};
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
}

// A 1 x 1 memory bitmap to blend from.
struct SourcePixel {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  explicit SourcePixel(HDC target) {
    dc = CreateCompatibleDC(target);
    // Compatible with the target, not with the memory DC: a new memory DC holds a monochrome
    // bitmap, and a bitmap made from it could not carry the colour.
    bitmap = dc ? CreateCompatibleBitmap(target, 1, 1) : nullptr;
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  ~SourcePixel() {
    // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  bool ok() const { return dc && bitmap; }
  void Set(COLORREF colour) { SetPixelV(dc, 0, 0, colour); }
};

void BlendColumns(SourcePixel& source, int top, int bottom, HDC dc, COLORREF colour, int x, int strength,
                  bool centreOnly) {
  for (int pass = 0; pass < 2; ++pass) {
    // Centre first (black), then the sides (the colour).
    source.Set(pass == 0 ? RGB(0, 0, 0) : colour);
    for (int d = (pass == 0 ? 0 : 1); d <= (pass == 0 ? 0 : 3); ++d) {
      // At strength 255 the table's values apply as they are; at 15, the faintest glow row, they
      // shrink to 7, 11, 7 and 3.
      const int alpha = kColumnAlphas[d] * strength / kFullStrength;
      if (alpha <= 0) continue;
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
      for (int side : {-1, 1}) {
        // The centre is a single column; a second blend on it would darken it twice.
        if (d == 0 && side == 1) break;
        AlphaBlend(dc, OverlayClamp(x + side * d), OverlayClamp(top), 1, bottom - top, source.dc, 0, 0, 1, 1, blend);
      }
    }
    if (centreOnly) break;
  }
}

}  // namespace

int SnapLine_GlowStrength(int k) { return (kGlowBase - kGlowStep * k) / kGlowDivisor; }

void TrackView_BlendHighlightColumn(int top, int bottom, HDC dc, COLORREF colour, int x, int strength, bool dotted) {
  if (bottom <= top) return;
  SourcePixel source(dc);
  if (!source.ok()) return;
  if (!dotted) {
    BlendColumns(source, top, bottom, dc, colour, x, strength, false);
    return;
  }
  // Row by row, because the pattern follows y itself and not the line's top. A line that is
  // repainted in pieces therefore keeps its dots in step.
  for (int y = top; y < bottom; ++y)
    BlendColumns(source, y, y + 1, dc, colour, x, strength, (y & kDottedRowBits) == kDottedRowBits);
}

void TrackView_DrawSnapLine(TrackViewContext* ctx, HDC dc, const RECT* rect) {
  if (!ctx || !dc || !ctx->snapLineShown) return;
  const bool fullHeight = ctx->snapLineFullHeight != 0;
  // A call with a rectangle serves only the full-height line; a line limited to some rows is left
  // to the call without one.
  if (!fullHeight && rect) return;
  const TrackViewPane* pane = ctx->panes[kPaneEventArea];
  const int paneTop = pane ? pane->rect.top : 0;
  const int paneBottom = pane ? pane->rect.top + pane->height : 0;
  const int x = TrackView_TimeToX(ctx, ctx->snapTime);
  // Dotted only while quantizing to frames is on and rounding the snap time to a frame would move
  // it.
  const bool dotted = g_appPrefs.editing.quantizeToFrames && ctx->frameQuantum > 0.0 &&
                      TimeQuantize_ToFrame(ctx->snapTime, ctx->frameQuantum) != ctx->snapTime;
  int top, bottom;
  if (fullHeight) {
    top = rect ? rect->top : paneTop;
    bottom = rect ? rect->bottom : paneBottom;
  } else {
    top = ctx->snapLineTop;
    bottom = ctx->snapLineBottom;
  }
  TrackView_BlendHighlightColumn(top, bottom, dc, ctx->snapLineColor, x, kFullStrength, dotted);
  if (fullHeight) return;
  // The glow fades outwards from both ends, from strength 239 at k = 0 to 15 at k = 14. Row k lies
  // at top - 1 - k above and bottom + k below, and rows outside the event area are skipped.
  for (int k = 0; k < kSnapGlowRows; ++k) {
    const int strength = SnapLine_GlowStrength(k);
    if (top > paneTop && top - 1 - k >= paneTop)
      TrackView_BlendHighlightColumn(top - 1 - k, top - k, dc, ctx->snapLineColor, x, strength, false);
    if (bottom < paneBottom && bottom + k < paneBottom)
      TrackView_BlendHighlightColumn(bottom + k, bottom + k + 1, dc, ctx->snapLineColor, x, strength, false);
  }
}

void TrackView_SetSnapLine(TrackViewContext* ctx, bool shown, int64_t time, int top, int bottom, bool fullHeight) {
  if (!ctx) return;
  ctx->snapLineShown = shown;
  ctx->snapTime = time;
  ctx->snapLineTop = top;
  ctx->snapLineBottom = bottom;
  ctx->snapLineFullHeight = fullHeight;
  // The fields are stored when hiding too; marking the cache dirty and invalidating the whole
  // window makes the next paint remove the old line.
  ctx->cacheDirty = 1;
  if (ctx->window) InvalidateRect(ctx->window, nullptr, FALSE);
}

void TrackView_DrawPlacementBracket(TrackViewContext* ctx, HDC dc) {
  if (!ctx || !dc || !ctx->bracketShown || !ctx->project || !ctx->project->tracks) return;
  const int index = ctx->bracketTrack;
  if (index < 0 || index >= ctx->project->tracks->count) return;
  const QZTRACK* track = *QzList_Item<QZTRACK*>(ctx->project->tracks, index);
  TrackRowLayout layout{};
  if (!track || !TrackView_LayoutTrackRow(ctx, index, &layout)) return;
  const COLORREF oldBk = GetBkColor(dc);
  const COLORREF black = RGB(0, 0, 0);
  const int top = layout.row.top;
  const int left = TrackView_TimeToX(ctx, ctx->bracketStart);
  const int right = TrackView_TimeToX(ctx, ctx->bracketStart + ctx->bracketLength);
  const int lineY = top + kBracketLineRow;
  OverlayFill(dc, left + 1, lineY, right, lineY + 1, black);
  // The arrowhead: 3, 5 and 7 pixels around the line.
  for (int k = 0; k < 3; ++k) OverlayFill(dc, right - 2 - k, lineY - 1 - k, right - 1 - k, lineY + 2 + k, black);
  OverlayFill(dc, right, top + kBracketBarTop, right + 1, top + kBracketBarBottom, black);
  const int boxBottom = layout.row.bottom - kBracketBoxBottomInset;
  // The box needs a length and a row tall enough: it starts 10 pixels below the row's top and ends
  // 3 above its bottom, so a row of 13 pixels or less gets none.
  if (ctx->bracketLength != 0 && boxBottom > top + kBracketBoxTop) {
    OverlayFill(dc, left, top + kBracketBoxTop, right + 1, boxBottom, black);
    // The colour goes over the black box one pixel in from each edge, which leaves a black
    // outline.
    OverlayFill(dc, left + 1, top + kBracketBoxTop + 1, right, boxBottom - 1, TrackColor_Get(track->colorIndex));
  }
  SetBkColor(dc, oldBk);
}
