/*
 * Paints the horizontal bar with plain GDI system colours. TrackView_HBarPaint refreshes the
 * thumb, then walks the x positions stored in the pane's horizontal data, which cut the bar into
 * adjoining spans, and draws each span as a fill or an edged button with a line glyph. The clip
 * rectangle only decides whether to paint; it does not narrow what is drawn.
 */
#include <algorithm>

#include "timeline/view/trackviewbars.h"

namespace {

constexpr int kGlyphHalf = 3;

void Fill(HDC dc, const RECT& r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

// The face is filled first because BF_RECT without BF_MIDDLE draws only the border.
void Button(HDC dc, RECT r, bool pressed) {
  Fill(dc, r, COLOR_BTNFACE);
  DrawEdge(dc, &r, pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT);
}

// A plus, a minus or a triangle drawn with lines in the button-text colour.
void Glyph(HDC dc, const RECT& r, int kind) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A stock pen needs no deletion, but the previous pen still has to be selected back.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  SetDCPenColor(dc, GetSysColor(COLOR_BTNTEXT));
  // LineTo leaves out its end pixel, hence the + 1 in the calls: with cx = 10 the stroke covers 7
  // to 13.
  auto line = [&](int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
  };
  switch (kind) {
    case 0: line(cx - kGlyphHalf, cy, cx + kGlyphHalf + 1, cy); line(cx, cy - kGlyphHalf, cx, cy + kGlyphHalf + 1); break;
    case 1: line(cx - kGlyphHalf, cy, cx + kGlyphHalf + 1, cy); break;
    case 2: for (int i = 0; i <= kGlyphHalf; ++i) line(cx - 1 + i, cy - i, cx - 1 + i, cy + i + 1); break;
    case 3: for (int i = 0; i <= kGlyphHalf; ++i) line(cx + 1 - i, cy - i, cx + 1 - i, cy + i + 1); break;
    default: break;
  }
  SelectObject(dc, old);
}

}  // namespace

void TrackView_HBarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (!ctx || !pane || !dc || pane->width <= 0 || pane->height <= 0 || (pane->flags & kPaneFlagNoHitTest)) return;
  RECT bar = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  if (clip) {
    bar.left = std::max(bar.left, clip->left);
    bar.right = std::min(bar.right, clip->right);
  }
  if (bar.left >= bar.right) return;
  TrackViewHorizontalData& data = pane->data.horizontal;
  // Must run before data.thumb is read below.
  TrackView_HBarComputeThumb(ctx);
  const uint32_t pressed = data.pressedPart & 0xffff;
  const LONG top = pane->rect.top, bottom = pane->rect.top + pane->height;
  Fill(dc, RECT{data.trackStartX, top, data.trackEndX, bottom}, COLOR_SCROLLBAR);
  // An empty timeline shows a bare track.
  if (data.timelineLength > 0) {
    Button(dc, data.thumb, pressed == kBarThumbBody);
  }
  Button(dc, RECT{pane->rect.left, top, data.trackStartX, bottom}, pressed == kBarArrowBack);
  Glyph(dc, RECT{pane->rect.left, top, data.trackStartX, bottom}, 3);
  Button(dc, RECT{data.trackEndX, top, data.zoomInX, bottom}, pressed == kBarArrowForward);
  Glyph(dc, RECT{data.trackEndX, top, data.zoomInX, bottom}, 2);
  // When both positions coincide the zoom buttons have no room and are left out.
  if (data.zoomInX < data.cornerX) {
    Button(dc, RECT{data.zoomInX, top, data.sliderX, bottom}, pressed == kBarZoomIn);
    Glyph(dc, RECT{data.zoomInX, top, data.sliderX, bottom}, 0);
    Button(dc, RECT{data.sliderX, top, data.zoomOutX, bottom}, pressed == kBarZoomSlider);
    Button(dc, RECT{data.zoomOutX, top, data.cornerX, bottom}, pressed == kBarZoomOut);
    Glyph(dc, RECT{data.zoomOutX, top, data.cornerX, bottom}, 1);
  }
  Fill(dc, RECT{data.cornerX, top, pane->rect.left + pane->width, bottom}, COLOR_BTNFACE);
}
