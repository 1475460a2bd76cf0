/*
 * Marks parts of the strip for repainting and draws them without flicker. Invalidation turns band
 * masks into pane rectangles; TrackView_Paint then works out the selection's pixels and draws the
 * event area first and the other panes after it. It draws through the kept offscreen bitmap, a
 * temporary one or straight to the target, depending on the offscreen state in the context.
 * Between TrackView_BeginOffscreenUpdate and its matching end, paints copy the kept bitmap instead
 * of calling the pane handlers. The grid painter relies on the selection pixels that
 * TrackView_Paint stores in the context.
 */
#include "timeline/view/layout/trackviewpaint.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "ui/skinlook.h"

namespace {

constexpr int kFaceColour = COLOR_BTNFACE;
constexpr int kUiFontDefault = 100;
constexpr int kTemporaryAlign = 8;
constexpr DWORD kGridRop = 0xa000c9;
constexpr DWORD kGridRopInSelection = 0xaf0229;
// Drops the high flag bits, so that a request for everything is still recognised when such a flag
// is added to it.
constexpr uint32_t kLowBands = 0xffff;

// Hidden or empty panes are skipped. The caller must have checked ctx->window, because
// InvalidateRect with a null window invalidates all windows on the desktop.
void InvalidatePane(TrackViewContext* ctx, int index) {
  const TrackViewPane& pane = *ctx->panes[index];
  if (pane.height > 0 && pane.rect.right > pane.rect.left) InvalidateRect(ctx->window, &pane.rect, FALSE);
}

// Needs s above 0. With s 100, start 250 and span 500, k runs from 2 to 9: the three extra lines
// make up for truncation and the ruler offset, and the rect test drops those outside. With
// bySelection, lines inside the selection get another raster operation, judged by the selectionX
// and selectionWidth last stored by TrackView_Paint.
void PaintGridSeries(TrackViewContext* ctx, HDC dc, const RECT* rect, double s, int64_t span, bool bySelection) {
  const int64_t first = static_cast<int64_t>(static_cast<double>(ctx->visibleStart) / s);
  const int64_t last = first + static_cast<int64_t>(static_cast<double>(span) / s) + 3;
  const double offset = std::fmod(static_cast<double>(ctx->timeFormat.rulerOffset), s);
  const int32_t selLeft = ctx->selectionX;
  const int32_t selRight = ctx->selectionX + ctx->selectionWidth;
  for (int64_t k = first; k < last; ++k) {
    const int x = TrackView_TimeToX(ctx, static_cast<int64_t>(static_cast<double>(k) * s + offset + 0.5));
    if (x < rect->left || x >= rect->right) continue;
    DWORD rop = PATCOPY;
    if (bySelection) rop = (x >= selLeft && x < selRight) ? kGridRopInSelection : kGridRop;
    PatBlt(dc, x, rect->top, 1, rect->bottom - rect->top, rop);
  }
}

}  // namespace

void TrackView_Invalidate(TrackViewContext* ctx, uint32_t mask) {
  if (!ctx) return;
  // Set even without a window, since the cached hit result is stale whether or not anything gets
  // repainted.
  ctx->interaction |= kInteractHitStale;
  if (!ctx->window) return;
  if ((mask & kLowBands) == kBandsEverything) {
    InvalidateRect(ctx->window, nullptr, FALSE);
    if (ctx->trackListWindow) InvalidateRect(ctx->trackListWindow, nullptr, FALSE);
  } else {
    // This bit works the other way round from the rest: the event area and bus rows are repainted
    // unless it is set.
    if (!(mask & kBandKeepEventArea)) {
      InvalidatePane(ctx, kPaneEventArea);
      InvalidatePane(ctx, kPaneBusRows);
    }
    if (mask & kBandMarkerBars)
      for (int pane : {kPaneMarkerBar, 10, 11, 12, 13}) InvalidatePane(ctx, pane);
    if (mask & kBandPane5) InvalidatePane(ctx, 5);
    if (mask & kBandRuler) InvalidatePane(ctx, kPaneRuler);
    if (mask & kBandBusRows) InvalidatePane(ctx, kPaneBusRows);
    if (mask & kBandTimeBoxes) InvalidatePane(ctx, kPaneTimeBoxes);
    if (mask & kBandToolbar) {
      InvalidatePane(ctx, kPaneBottomToolbar);
      TrackView_InvalidateTimeReadouts(ctx);
    }
    if (mask & kBandPane9) InvalidatePane(ctx, 9);
    if (mask & kBandTrackList) {
      InvalidatePane(ctx, kPaneTrackList);
      if (ctx->trackListWindow) InvalidateRect(ctx->trackListWindow, nullptr, FALSE);
    }
    if (mask & kBandVerticalBars) {
      InvalidatePane(ctx, kPaneVerticalBar);
      InvalidatePane(ctx, kPaneBusVerticalBar);
    }
    if (mask & kBandHorizontalBar) InvalidatePane(ctx, kPaneHorizontalBar);
  }
  // UpdateWindow paints before it returns, so the context must already be consistent when a caller
  // passes this flag.
  if (mask & kBandUpdateNow) {
    UpdateWindow(ctx->window);
    if (ctx->trackListWindow) UpdateWindow(ctx->trackListWindow);
  }
}

void TrackView_InvalidateAll(TrackViewContext* ctx, int updateNow) {
  TrackView_Invalidate(ctx, updateNow ? (kBandsEverything | kBandUpdateNow) : kBandsEverything);
}

void TrackView_InvalidateTracks(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->interaction |= kInteractHitStale;
  if (!ctx->window) return;
  InvalidatePane(ctx, kPaneEventArea);
  InvalidatePane(ctx, kPaneBusRows);
  InvalidatePane(ctx, kPaneTrackList);
  if (ctx->trackListWindow) InvalidateRect(ctx->trackListWindow, nullptr, FALSE);
}

void TrackView_InvalidatePaneRect(TrackViewContext* ctx, int pane) {
  if (ctx && ctx->window && pane >= 0 && pane < kTrackViewPaneCount) InvalidatePane(ctx, pane);
}

void TrackView_InvalidateEventArea(TrackViewContext* ctx) { TrackView_InvalidatePaneRect(ctx, kPaneEventArea); }

// Also sets cacheDirty, which TrackView_InvalidateEventArea alone leaves as it was.
void TrackView_RepaintEvents(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->cacheDirty = 1;
  TrackView_InvalidateEventArea(ctx);
}

void TrackView_InvalidateTimeReadouts(TrackViewContext* ctx) {
  if (!ctx || !ctx->window) return;
  // The readouts are rectangles of their own rather than panes; empty ones are not in use and are
  // skipped.
  for (const RECT& r : ctx->timeReadouts)
    if (r.right > r.left && r.bottom > r.top) InvalidateRect(ctx->window, &r, FALSE);
}

void TrackView_PaintEventAreaFrame(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  HGDIOBJ oldFont = ctx->font ? SelectObject(dc, ctx->font) : nullptr;
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  // During a nested offscreen update the handler is not called, and only the play line is drawn
  // over the pixels already in dc.
  if (ctx->offscreenNesting <= 0) area->handlers->Paint(ctx, area, dc, clip);
  // The line inverts what lies beneath it, so it has to come after the pane's content.
  if ((ctx->state & kStatePlaying) && ctx->playLineX >= area->rect.left && ctx->playLineX < area->rect.right)
    PatBlt(dc, ctx->playLineX, area->rect.top, 1, area->height, DSTINVERT);
  if (oldFont)
    SelectObject(dc, oldFont);
  else if (!ctx->font)
    SelectObject(dc, QzGetUIFont(kUiFontDefault));
}

void TrackView_PaintPanes(TrackViewContext* ctx, HDC dc, const RECT* paintRect) {
  // Pane 0 is left out; TrackView_Paint draws the event area by itself before it calls this.
  for (int i = 1; i < kTrackViewPaneCount; ++i) {
    TrackViewPane* pane = ctx->panes[i];
    if (pane->height <= 0) continue;
    RECT visible;
    if (!IntersectRect(&visible, &pane->rect, paintRect)) continue;
    // The clip keeps a handler from drawing over neighbouring panes, and restoring the saved state
    // undoes whatever the handler selected into dc.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, pane->rect.left, pane->rect.top, pane->rect.right, pane->rect.bottom);
    RECT clipBox;
    if (GetClipBox(dc, &clipBox) != NULLREGION) pane->handlers->Paint(ctx, pane, dc, &clipBox);
    RestoreDC(dc, saved);
  }
}

// A null or empty update rectangle means the whole clip box. Nothing is painted while
// visibleDuration is 0, since times then have no pixel position.
void TrackView_Paint(TrackViewContext* ctx, HDC dc, const RECT* update, int allowTemporaryBitmap) {
  if (!ctx || ctx->visibleDuration == 0) return;
  RECT clipBox;
  if (GetClipBox(dc, &clipBox) == ERROR) return;
  RECT paintRect = clipBox;
  if (update && !IsRectEmpty(update) && !IntersectRect(&paintRect, update, &clipBox)) return;
  if (IsRectEmpty(&paintRect)) return;
  // Points at a local variable, as paintBitmapInfo does later. There must be no return between
  // here and the end of the function, where these pointers are cleared.
  ctx->paintRect = &paintRect;

  const RECT& areaRect = ctx->panes[kPaneEventArea]->rect;
  // The length may be negative: cursor 500 with length -200 gives the range 300 to 500.
  const int64_t a = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
  const int64_t b = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
  ctx->selectionX = TrackView_TimeToX(ctx, ctx->cursor);
  ctx->selectionWidth = 0;
  if (ctx->selectionLength != 0) {
    ctx->selectionX = std::max<int32_t>(areaRect.left, TrackView_TimeToX(ctx, a));
    // The right edge is taken one unit past the end and rounded up, so the pixel holding the end
    // is included. At one unit per pixel from x 0, the range 100 to 150 is 51 pixels wide. Both
    // sides are cut to the event area, and a selection wholly outside it gets width 0.
    ctx->selectionWidth = std::max(0, std::min<int32_t>(TrackView_TimeToXCeil(ctx, b + 1), areaRect.right) - ctx->selectionX);
  }
  const bool areaVisible = RectVisible(dc, &areaRect);

  if (ctx->offscreenNesting > 0) {
    if (ctx->offscreenDC) {
      BitBlt(dc, paintRect.left, paintRect.top, paintRect.right - paintRect.left, paintRect.bottom - paintRect.top,
             ctx->offscreenDC, paintRect.left, paintRect.top, SRCCOPY);
      if (areaVisible) TrackView_PaintEventAreaFrame(ctx, dc, &paintRect);
    }
  } else if (ctx->offscreenDC && ctx->offscreenMode == kOffscreenWholeWindow) {
    const int saved = SaveDC(ctx->offscreenDC);
    // The whole event area is redrawn into the bitmap here, not just the update rectangle; the
    // panes after it are limited to paintRect.
    IntersectClipRect(ctx->offscreenDC, areaRect.left, areaRect.top, areaRect.right, areaRect.bottom);
    TrackView_PaintEventAreaFrame(ctx, ctx->offscreenDC, &areaRect);
    RestoreDC(ctx->offscreenDC, saved);
    TrackView_PaintPanes(ctx, ctx->offscreenDC, &paintRect);
    BitBlt(dc, paintRect.left, paintRect.top, paintRect.right - paintRect.left, paintRect.bottom - paintRect.top,
           ctx->offscreenDC, paintRect.left, paintRect.top, SRCCOPY);
    HBRUSH face = Skin_GetBrush(kFaceColour);
    // The window can have grown past the bitmap, so the strips it doesn't cover are filled with
    // the face colour.
    if (paintRect.right > ctx->offscreenCx) {
      RECT r = {ctx->offscreenCx, paintRect.top, paintRect.right, paintRect.bottom};
      FillRect(dc, &r, face);
    }
    if (paintRect.bottom > ctx->offscreenCy) {
      RECT r = {paintRect.left, ctx->offscreenCy, paintRect.right, paintRect.bottom};
      FillRect(dc, &r, face);
    }
  } else {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    BITMAPINFO dibInfo{};
    HGDIOBJ oldBitmap = nullptr;
    // Rounded down to a multiple of 8, so 13 becomes 8. An 8 by 8 brush pattern then keeps the
    // same phase in the bitmap as in the window.
    const int left = paintRect.left & ~(kTemporaryAlign - 1);
    const int top = paintRect.top & ~(kTemporaryAlign - 1);
    if (allowTemporaryBitmap) {
      memory = CreateCompatibleDC(dc);
      const bool dibSection = g_trackViewSettings.dibSectionPaint && (ctx->panes[kPaneEventArea]->flags & kPaneFlagDibPaint);
      if (memory && dibSection) {
        dibInfo.bmiHeader.biSize = sizeof(dibInfo.bmiHeader);
        dibInfo.bmiHeader.biWidth = paintRect.right - left;
        // A positive height makes a bottom-up bitmap, so paintBits points at the lowest row of the
        // image.
        dibInfo.bmiHeader.biHeight = paintRect.bottom - top;
        dibInfo.bmiHeader.biPlanes = 1;
        dibInfo.bmiHeader.biBitCount = 24;  // pixel type 27, BGR
        void* bits = nullptr;
        bitmap = CreateDIBSection(memory, &dibInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) {
          ctx->paintBitmapInfo = &dibInfo;
          ctx->paintBits = bits;
        }
      } else if (memory) {
        bitmap = CreateCompatibleBitmap(dc, paintRect.right - left, paintRect.bottom - top);
      }
      // Without a bitmap the memory DC is of no use; dropping it makes the code below paint
      // straight into dc.
      if (!bitmap && memory) {
        DeleteDC(memory);
        memory = nullptr;
      }
      if (memory) {
        oldBitmap = SelectObject(memory, bitmap);
        // Moves the origin so that handlers go on using client coordinates: x equal to left lands
        // in column 0 of the bitmap.
        SetWindowOrgEx(memory, left, top, nullptr);
        ctx->paintDC = memory;
      }
    }
    HDC target = memory ? memory : dc;
    if (areaVisible) {
      RECT areaClip;
      if (IntersectRect(&areaClip, &areaRect, &paintRect)) {
        const int saved = SaveDC(target);
        IntersectClipRect(target, areaClip.left, areaClip.top, areaClip.right, areaClip.bottom);
        TrackView_PaintEventAreaFrame(ctx, target, &areaClip);
        RestoreDC(target, saved);
      }
    }
    TrackView_PaintPanes(ctx, target, &paintRect);
    if (memory) {
      ctx->paintDC = nullptr;
      BitBlt(dc, paintRect.left, paintRect.top, paintRect.right - paintRect.left, paintRect.bottom - paintRect.top,
             memory, paintRect.left, paintRect.top, SRCCOPY);
      // The bitmap must leave the DC before it is deleted, because GDI doesn't delete a bitmap
      // that is still selected.
      SelectObject(memory, oldBitmap);
      DeleteObject(bitmap);
      DeleteDC(memory);
    }
  }
  ctx->paintBitmapInfo = nullptr;
  ctx->paintBits = nullptr;
  ctx->paintRect = nullptr;
}

void TrackView_CreateOffscreen(TrackViewContext* ctx, int mode) {
  if (!ctx || !ctx->window) return;
  ctx->offscreenMode = mode;
  RECT covered = mode == kOffscreenWholeWindow ? RECT{0, 0, ctx->clientWidth, ctx->clientHeight}
                                               : ctx->panes[kPaneEventArea]->rect;
  // At least one pixel each way, so a collapsed window still gets a valid bitmap.
  const int cx = std::max<int>(covered.right - covered.left, 1);
  const int cy = std::max<int>(covered.bottom - covered.top, 1);
  if (ctx->offscreenDC && ctx->offscreenCx == cx && ctx->offscreenCy == cy) return;
  HDC windowDC = GetDC(ctx->window);
  if (ctx->offscreenDC) {
    // The DC is kept and only its bitmap replaced; the old one has to be deselected before it can
    // be deleted.
    SelectObject(ctx->offscreenDC, ctx->offscreenOldBitmap);
    DeleteObject(ctx->offscreenBitmap);
    ctx->offscreenBitmap = nullptr;
  } else {
    ctx->offscreenDC = CreateCompatibleDC(windowDC);
  }
  // The new bitmap holds none of the earlier drawing, so cached content counts as stale.
  ctx->cacheDirty = 1;
  HBITMAP bitmap = ctx->offscreenDC ? CreateCompatibleBitmap(windowDC, cx, cy) : nullptr;
  ReleaseDC(ctx->window, windowDC);
  // On failure the DC goes too, so a non-null offscreenDC means that a bitmap is selected in it.
  if (!bitmap) {
    if (ctx->offscreenDC) DeleteDC(ctx->offscreenDC);
    ctx->offscreenDC = nullptr;
    ctx->offscreenCx = ctx->offscreenCy = 0;
    return;
  }
  ctx->offscreenBitmap = bitmap;
  ctx->offscreenOldBitmap = SelectObject(ctx->offscreenDC, bitmap);
  PatBlt(ctx->offscreenDC, 0, 0, cx, cy, BLACKNESS);
  if (ctx->font) SelectObject(ctx->offscreenDC, ctx->font);
  // Lets painters use window coordinates: with the covered area starting at x 40, drawing at 40
  // reaches the bitmap's first column.
  SetViewportOrgEx(ctx->offscreenDC, -covered.left, -covered.top, nullptr);
  ctx->offscreenCx = cx;
  ctx->offscreenCy = cy;
}

// With nothing allocated this only resets the fields, so repeated calls do no harm.
void TrackView_FreeOffscreenDC(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->offscreenMode = 0;
  if (ctx->offscreenDC) {
    SelectObject(ctx->offscreenDC, ctx->offscreenOldBitmap);
    DeleteDC(ctx->offscreenDC);
  }
  if (ctx->offscreenBitmap) DeleteObject(ctx->offscreenBitmap);
  ctx->offscreenDC = nullptr;
  ctx->offscreenBitmap = nullptr;
  ctx->offscreenOldBitmap = nullptr;
  ctx->offscreenCx = ctx->offscreenCy = 0;
}

// Calls nest, and only the outermost creates the bitmap. The forced redraw must run while the
// count is still 0: TrackView_Paint then fills the bitmap by its whole-window path. Once the count
// is raised, later paints copy that image.
void TrackView_BeginOffscreenUpdate(TrackViewContext* ctx) {
  if (!ctx) return;
  if (ctx->offscreenNesting == 0) {
    ctx->state |= kStateFollowSuspended;
    TrackView_CreateOffscreen(ctx, kOffscreenWholeWindow);
    if (ctx->window) RedrawWindow(ctx->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  ++ctx->offscreenNesting;
}

// A call without a matching begin is ignored. The last one frees the bitmap but requests no
// repaint, which is left to the caller.
void TrackView_EndOffscreenUpdate(TrackViewContext* ctx) {
  if (!ctx || ctx->offscreenNesting <= 0) return;
  if (--ctx->offscreenNesting == 0) TrackView_FreeOffscreenDC(ctx);
}

// A hook for the grid that follows the ruler's ticks; while it is null, that grid is not drawn.
void (*TrackView_RulerGridPainter)(TrackViewContext* ctx, HDC dc, const RECT* rect) = nullptr;

void TrackView_PaintGridLines(TrackViewContext* ctx, HDC dc, const RECT* rect) {
  if (!ctx || ctx->width <= 0 || !rect || ctx->timePerPixel <= 0.0) return;
  const TrackViewSettings& settings = g_trackViewSettings;
  const AppEditingPrefs& prefs = g_appPrefs.editing;
  if (prefs.gridSpacing == 0) {  // the time ruler draws this grid from its ticks
    if (TrackView_RulerGridPainter) TrackView_RulerGridPainter(ctx, dc, rect);
    return;
  }
  const bool snapGrid = prefs.enableSnapping && prefs.snapToGrid;
  const COLORREF* colours = snapGrid ? settings.snapGridColors : settings.intervalGridColors;
  const int oldMode = SetBkMode(dc, OPAQUE);
  const COLORREF oldText = SetTextColor(dc, colours[0]);
  const COLORREF oldBack = SetBkColor(dc, colours[1]);
  HBRUSH brush = CreateSolidBrush(colours[0]);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const double minimum = g_appPrefs.minimumVisibleGrid;
  if (snapGrid) {
    double s = ctx->gridSpacing;
    // Lines that would be too close are thinned to a whole multiple of the spacing, so those drawn
    // are still snap positions. At 100 units per pixel and a minimum of 10 pixels, spacing 300 is
    // multiplied by 4 to 1200, or 12 pixels.
    if (s > 0.0 && s / ctx->timePerPixel < minimum)
      s *= static_cast<double>(static_cast<int64_t>(ctx->timePerPixel * minimum / s) + 1);
    // Also keeps out a spacing of 0, by which PaintGridSeries would divide.
    if (s >= 8.0) {
      // visibleDuration spans ctx->width pixels, so it is scaled to the pane's own width:
      // 1,000,000 units over 1000 pixels become 1,200,000 for a pane of 1200.
      const int64_t d = MulDiv64(ctx->visibleDuration, ctx->panes[kPaneEventArea]->width, ctx->width);
      PaintGridSeries(ctx, dc, rect, s, d, false);
    }
  } else {
    const double f = TrackView_GridIntervalForSpec(ctx, prefs.gridSpacing);
    // Unlike the snap grid, this one is left out altogether when its lines would be closer than
    // the minimum.
    if (f > 0.0 && f / ctx->timePerPixel >= minimum) PaintGridSeries(ctx, dc, rect, f, ctx->visibleDuration, true);
  }
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
}

void TrackView_FreePaneCache(TrackViewContext* ctx) {
  if (!ctx) return;
  // The DC goes first, which releases the bitmap selected in it so that the bitmap can be deleted.
  if (ctx->paneCacheDC) DeleteDC(ctx->paneCacheDC);
  if (ctx->paneCacheBitmap) DeleteObject(ctx->paneCacheBitmap);
  ctx->paneCacheDC = nullptr;
  ctx->paneCacheBitmap = nullptr;
}
