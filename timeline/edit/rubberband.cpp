/*
 * Draws and erases the tools' drag rectangle by XOR-ing the same outline onto the window twice.
 * The band record in the main timeline carries the state: the active bit lets the paint hook draw,
 * and the shown bit records whether an outline is on the screen and must be XOR-ed away. Ending a
 * drag erases first and then deletes the pen; releasing the record frees its resources without
 * drawing. Both draws must use the same rectangle, pen and colours, or traces stay behind.
 */
#include "timeline/edit/rubberband.h"

#include <cstdlib>

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/skinlook.h"

RubberBandColours g_rubberBandColours = {kBandColourIsSkinIndex | COLOR_HIGHLIGHT, kBandXorContrast};

namespace {

constexpr int kSkinFaceColour = 15;
constexpr uint32_t kBandsToolChange = 0x4000;

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

}  // namespace

RubberBandState* RubberBand_Of(TrackViewContext* ctx) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  return timeline ? &timeline->rubberBand : nullptr;
}

COLORREF RubberBand_PenColour() {
  const uint32_t value = g_rubberBandColours.colour;
  COLORREF colour = (value & kBandColourIsSkinIndex) ? Skin_GetColor(static_cast<int>(value & 0xff))
                                                     : static_cast<COLORREF>(value & 0xffffff);
  // The XOR pen combines this value with the pixel below. Over a face pixel F the result is
  // (colour ^ F) ^ F = colour, so the wanted colour appears there.
  if (g_rubberBandColours.mode == kBandXorContrast) colour ^= Skin_GetColor(kSkinFaceColour);
  return colour & 0xffffff;
}

void RubberBand_Draw(HDC dc, TrackViewContext* ctx) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!dc || !band || !band->pen) return;
  const RECT& r = band->rect;
  HGDIOBJ oldPen = SelectObject(dc, band->pen);
  const int oldMix = SetROP2(dc, R2_XORPEN);
  // OPAQUE makes GDI fill the gaps of a styled pen with the background colour, so the gaps are
  // XOR-ed with the pen colour too.
  const int oldBackMode = SetBkMode(dc, OPAQUE);
  const COLORREF oldBack = SetBkColor(dc, RubberBand_PenColour());
  POINT old;
  MoveToEx(dc, r.left, r.top, &old);
  LineTo(dc, r.left, r.bottom);
  LineTo(dc, r.right, r.bottom);
  LineTo(dc, r.right, r.top);
  LineTo(dc, r.left, r.top);
  // The current position belongs to the caller's DC and is put back like the other settings.
  MoveToEx(dc, old.x, old.y, nullptr);
  SetBkColor(dc, oldBack);
  SetBkMode(dc, oldBackMode);
  SetROP2(dc, oldMix);
  SelectObject(dc, oldPen);
}

void RubberBand_OnPaint(TrackViewContext* ctx, HDC dc, BOOL afterRepaint) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band || !(band->flags & kBandActive)) return;
  const bool shown = (band->flags & kBandShown) != 0;
  // Two cases draw: a band not yet shown on the call before the repaint, and a shown band on the
  // call after it. A shown band before the repaint would be erased by a second XOR.
  if (shown != (afterRepaint != FALSE) || !HasArea(band->rect)) return;
  RubberBand_Draw(dc, ctx);
  band->flags |= kBandShown;
}

void RubberBand_End(TrackViewContext* ctx) {
  RubberBandState* band = RubberBand_Of(ctx);
  if (!band || !(band->flags & kBandActive)) return;
  if ((band->flags & kBandShown) && ctx->window) {
    if (HDC dc = GetDC(ctx->window)) {
      const RECT& area = ctx->panes[kPaneEventArea]->rect;
      // Keeps the erasing lines inside the event area when the rectangle reaches beyond it.
      IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
      RubberBand_Draw(dc, ctx);
      ReleaseDC(ctx->window, dc);
    }
  }
  band->flags &= ~(kBandShown | kBandActive);
  // Deleted after the erase above, since RubberBand_Draw does nothing without a pen.
  if (band->pen) DeleteObject(band->pen);
  band->pen = nullptr;
}

void RubberBand_Release(RubberBandState* band) {
  if (!band) return;
  if (band->pen) DeleteObject(band->pen);
  band->pen = nullptr;
  // With the active bit gone, a later paint or RubberBand_End returns early and does not use the
  // deleted pen.
  band->flags = 0;
  free(band->saved);
  band->saved = nullptr;
  band->savedCount = band->savedCapacity = 0;
}

LPCWSTR RubberBand_ToolCursor(int kernelCursorId) {
  // The kernel's cursor artwork is not part of the program; system cursors
  // stand in for the two tool cursors.
  switch (kernelCursorId) {
    case kCursorSelectionTool: return IDC_CROSS;
    case kCursorZoomTool: return IDC_HAND;
    default: return IDC_ARROW;
  }
}

LPCWSTR SelectionTool_GetCursor(TrackViewContext*, TrackViewPane*, uint32_t) {
  return RubberBand_ToolCursor(kCursorSelectionTool);
}

LPCWSTR ZoomTool_GetCursor(TrackViewContext*, TrackViewPane*, uint32_t) {
  return RubberBand_ToolCursor(kCursorZoomTool);
}

void ZoomTool_OnToolChange(TrackViewContext* ctx, TrackViewPane*, int phase, int) {
  if (phase == 1 || phase == 2) TrackView_Invalidate(ctx, kBandsToolChange);
}
