/*
 * Paints the horizontal scroll and zoom bar and owns the GDI objects its buttons need.
 * TrackView_InitBarGlyphs draws the monochrome glyph strip, copies the magnifier out of it and
 * makes the dither brush; they sit in the shared g_glyphs until the last counted user calls
 * TrackView_FreeBarGlyphs. TrackView_HBarPaint refreshes the thumb, lets the themed or bitmap
 * style paint, and otherwise draws track, thumb, buttons and corner itself. The glyph functions
 * colour the strip while copying it and draw nothing while there is no strip DC.
 */
#include "timeline/view/layout/trackviewbarpaint.h"

#include <algorithm>

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewbars.h"
#include "ui/skinlook.h"

namespace {

// Cells are 16 pixels apart but glyphs only 12 wide, so glyph 5 is read from x = 5 * 16 = 80.
constexpr int kGlyphW = 12, kGlyphH = 10, kGlyphPitch = 16, kGlyphCount = 14;
constexpr int kMagnifierW = 64, kMagnifierH = 10;
constexpr int kGripReach = 6;
constexpr int kGripInset = 3;
constexpr DWORD kWindowsXpMajor = 5;

// The Old members keep the bitmap each DC held before ours was selected. They are set only when
// both the bitmap and the DC exist, so a non-null value also tells that the selection took place.
struct BarGlyphs {
  HBITMAP strip = nullptr;
  HDC stripDC = nullptr;
  HGDIOBJ stripOld = nullptr;
  HBITMAP magnifier = nullptr;
  HDC magnifierDC = nullptr;
  HGDIOBJ magnifierOld = nullptr;
  bool chevrons = false;
  HBRUSH dither = nullptr;
};
BarGlyphs g_glyphs;
// Init calls not yet matched by a free; g_glyphs is filled when this leaves 0 and emptied when it
// returns to 0.
int g_glyphUsers = 0;

void Fill(HDC dc, const RECT& r, int colour) {
  // The brush belongs to the system, so it is not deleted here. Empty or inverted rectangles paint
  // nothing.
  if (r.left < r.right && r.top < r.bottom) FillRect(dc, &r, GetSysColorBrush(colour));
}

// LineTo leaves out its end point: a line from x = 2 to x = 10 sets pixels 2 to 9. The glyph and
// grip coordinates count on this.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Draws the fourteen 12 x 10 glyphs in black on white.
void DrawGlyphShapes(HDC dc) {
  RECT all = {0, 0, kGlyphPitch * kGlyphCount, kGlyphH};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Rectangle and Ellipse below also fill with the DC's brush, which is white in a new memory DC,
  // so their insides stay background.
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int g = 0; g < kGlyphCount; ++g) {
    const int x = g * kGlyphPitch, cx = x + kGlyphW / 2, cy = kGlyphH / 2;
    switch (g) {
      case kGlyphPlus: Line(dc, cx - 4, cy, cx + 4, cy); Line(dc, cx, cy - 4, cx, cy + 4); break;
      case kGlyphMinus: Line(dc, cx - 4, cy, cx + 4, cy); break;
      case kGlyphFit:
        // Two triangles pointing at each other: as i grows, the columns move inwards and shrink
        // from 7 pixels to 5, 3 and 1.
        for (int i = 0; i < 4; ++i) { Line(dc, x + 1 + i, cy - 3 + i, x + 1 + i, cy + 4 - i); Line(dc, x + 10 - i, cy - 3 + i, x + 10 - i, cy + 4 - i); }
        break;
      case kGlyphMarker: Line(dc, x + 3, 1, x + 3, 10); Rectangle(dc, x + 4, 1, x + 10, 5); break;
      case kGlyphLargeMagnifier:
      case kGlyphMagnifier: Ellipse(dc, x + 1, 0, x + 8, 7); Line(dc, x + 7, 6, x + 11, 10); break;
      // Column cx - 2 is 1 pixel high and each next one 2 higher, up to 7 at cx + 1, which puts
      // the tip on the left. The other three triangles are built the same way.
      case kGlyphLeftTriangle: for (int i = 0; i < 4; ++i) Line(dc, cx - 2 + i, cy - i, cx - 2 + i, cy + i + 1); break;
      case kGlyphRightTriangle: for (int i = 0; i < 4; ++i) Line(dc, cx + 1 - i, cy - i, cx + 1 - i, cy + i + 1); break;
      // The second pass, one pixel aside, makes the stroke two pixels thick. The second line aims
      // one pixel further to make up for the end point LineTo drops.
      case kGlyphLeftChevron: for (int d = 0; d < 2; ++d) { Line(dc, cx + 1 + d, cy - 3, cx - 2 + d, cy); Line(dc, cx - 2 + d, cy, cx + 2 + d, cy + 4); } break;
      case kGlyphRightChevron: for (int d = 0; d < 2; ++d) { Line(dc, cx - 2 + d, cy - 3, cx + 1 + d, cy); Line(dc, cx + 1 + d, cy, cx - 3 + d, cy + 4); } break;
      case kGlyphUpTriangle: for (int i = 0; i < 4; ++i) Line(dc, cx - i, cy - 2 + i, cx + i + 1, cy - 2 + i); break;
      case kGlyphDownTriangle: for (int i = 0; i < 4; ++i) Line(dc, cx - i, cy + 1 - i, cx + i + 1, cy + 1 - i); break;
      case kGlyphUpChevron: for (int d = 0; d < 2; ++d) { Line(dc, cx - 3, cy + 1 + d, cx, cy - 2 + d); Line(dc, cx, cy - 2 + d, cx + 4, cy + 2 + d); } break;
      case kGlyphDownChevron: for (int d = 0; d < 2; ++d) { Line(dc, cx - 3, cy - 2 + d, cx, cy + 1 + d); Line(dc, cx, cy + 1 + d, cx + 4, cy - 3 + d); } break;
      default: break;
    }
  }
  SelectObject(dc, old);
}

// A monochrome pattern brush has no colours of its own: it takes the DC's text and background
// colours when it fills, so the caller sets both first. On failure the result is null and
// TrackView_HBarPaint fills the track with one colour instead.
HBRUSH MakeDither() {
  // Alternate pixels of highlight and scroll-bar colour.
  const WORD pattern[8] = {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, pattern);
  if (!bits) return nullptr;
  HBRUSH brush = CreatePatternBrush(bits);
  // The brush holds its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(bits);
  return brush;
}

void ClassicButton(HDC dc, const RECT& r, bool pressed) {
  if (r.left >= r.right) return;
  Fill(dc, r, COLOR_BTNFACE);
  RECT e = r;
  DrawEdge(dc, &e, pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT);
}

// The grips of a horizontal thumb: a highlight line with a shadow line left of
// it near each end; none at the far end of a clipped thumb.
void ClassicGrips(HDC dc, const RECT& thumb, bool clipped, bool flat) {
  const int length = thumb.right - thumb.left;
  // Distance of a grip from the thumb's end: a 22 pixel thumb gives min(19 / 2, 6) = 6, a 10 pixel
  // one min(7 / 2, 6) = 3. At 4 pixels or fewer the result is not positive and no grip is drawn.
  const int r = std::min((length - kGripInset) / 2, kGripReach);
  if (r <= 0) return;
  // DC_PEN takes its colour from SetDCPenColor, so one stock pen serves both line colours and no
  // pen has to be created or deleted.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  auto pair = [&](int x) {
    SetDCPenColor(dc, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, x - 1, thumb.top + 1, x - 1, thumb.bottom - 2);
    SetDCPenColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    Line(dc, x, thumb.top + 1, x, thumb.bottom - 2);
  };
  pair(thumb.left + r);
  if (!clipped) pair(thumb.right - r);
  (void)flat;
  SelectObject(dc, old);
}

}  // namespace

int TrackView_ScrollArrowGlyph(int direction, DWORD major, DWORD minor) {
  const bool chevrons = major == kWindowsXpMajor && minor != 0;
  static const int triangles[4] = {kGlyphLeftTriangle, kGlyphRightTriangle, kGlyphUpTriangle, kGlyphDownTriangle};
  static const int chevronGlyphs[4] = {kGlyphLeftChevron, kGlyphRightChevron, kGlyphUpChevron, kGlyphDownChevron};
  // Directions outside 0 to 3 go to the nearest end: -1 gives the left arrow, 7 the down arrow.
  const int d = std::clamp(direction, 0, 3);
  return chevrons ? chevronGlyphs[d] : triangles[d];
}

int TrackView_InitBarGlyphs() {
  if (g_glyphUsers++ > 0) return 1;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&version);
#pragma GCC diagnostic pop
  g_glyphs.chevrons = TrackView_ScrollArrowGlyph(0, version.dwMajorVersion, version.dwMinorVersion) == kGlyphLeftChevron;
  // One bit per pixel, so that BitBlt to a colour DC can colour glyph and background at drawing
  // time.
  g_glyphs.strip = CreateBitmap(kGlyphPitch * kGlyphCount, kGlyphH, 1, 1, nullptr);
  g_glyphs.stripDC = CreateCompatibleDC(nullptr);
  if (g_glyphs.strip && g_glyphs.stripDC) {
    g_glyphs.stripOld = SelectObject(g_glyphs.stripDC, g_glyphs.strip);
    DrawGlyphShapes(g_glyphs.stripDC);
  }
  g_glyphs.magnifier = CreateBitmap(kMagnifierW, kMagnifierH, 1, 1, nullptr);
  g_glyphs.magnifierDC = CreateCompatibleDC(nullptr);
  if (g_glyphs.magnifier && g_glyphs.magnifierDC) {
    g_glyphs.magnifierOld = SelectObject(g_glyphs.magnifierDC, g_glyphs.magnifier);
    // Reads from the strip, so the glyph shapes must have been drawn before this.
    BitBlt(g_glyphs.magnifierDC, 0, 0, kGlyphW, kGlyphH, g_glyphs.stripDC, kGlyphMagnifier * kGlyphPitch, 0, SRCCOPY);
  }
  g_glyphs.dither = MakeDither();
  TrackView_InitBarStyles();
  return g_glyphs.magnifierOld ? 1 : 0;
}

void TrackView_FreeBarGlyphs() {
  // A free without a matching init is ignored, so the count cannot fall below 0.
  if (g_glyphUsers == 0 || --g_glyphUsers > 0) return;
  TrackView_FreeBarStyles();
  if (g_glyphs.stripDC) {
    // A bitmap cannot be deleted while it is selected into a DC, so the DC gets its own bitmap
    // back first. The magnifier needs the same order.
    if (g_glyphs.stripOld) SelectObject(g_glyphs.stripDC, g_glyphs.stripOld);
    DeleteDC(g_glyphs.stripDC);
  }
  if (g_glyphs.strip) DeleteObject(g_glyphs.strip);
  if (g_glyphs.magnifierDC) {
    if (g_glyphs.magnifierOld) SelectObject(g_glyphs.magnifierDC, g_glyphs.magnifierOld);
    DeleteDC(g_glyphs.magnifierDC);
  }
  if (g_glyphs.magnifier) DeleteObject(g_glyphs.magnifier);
  if (g_glyphs.dither) DeleteObject(g_glyphs.dither);
  // With the handles cleared, later glyph draws return early and a new init starts from nothing.
  g_glyphs = BarGlyphs{};
}

void Bar_DrawGlyph(const RECT* r, HDC dc, int glyph, bool pressed, int colour) {
  if (!r || !g_glyphs.stripDC) return;
  // Centres the glyph: in a 20 x 16 rectangle it starts 4 pixels right and 3 down, or 5 and 4 when
  // pressed.
  const int x = r->left + (r->right - r->left - kGlyphW) / 2 + (pressed ? 1 : 0);
  const int y = r->top + (r->bottom - r->top - kGlyphH) / 2 + (pressed ? 1 : 0);
  // Set pixels (black in the strip) take the glyph colour, the rest the face.
  const COLORREF oldText = SetTextColor(dc, GetSysColor(colour));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  BitBlt(dc, x, y, kGlyphW, kGlyphH, g_glyphs.stripDC, glyph * kGlyphPitch, 0, SRCCOPY);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

bool TrackView_BarChevrons() { return g_glyphs.chevrons; }

// Here the colour is an index for Skin_GetColor, while Bar_DrawGlyph takes one for GetSysColor.
void Bar_DrawGlyphTransparent(const RECT* r, HDC dc, int glyph, bool pressed, int colour) {
  if (!r || !g_glyphs.stripDC) return;
  const int x = r->left + (r->right - r->left - kGlyphW) / 2 + (pressed ? 1 : 0);
  const int y = r->top + (r->bottom - r->top - kGlyphH) / 2 + (pressed ? 1 : 0);
  // Clear the set pixels (black in the strip) to black, then paint the colour into them.
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, kGlyphW, kGlyphH, g_glyphs.stripDC, glyph * kGlyphPitch, 0, SRCAND);
  SetTextColor(dc, Skin_GetColor(colour));
  SetBkColor(dc, RGB(0, 0, 0));
  // The first copy left the glyph's pixels black, so OR gives them exactly the colour; OR with
  // black leaves the other pixels unchanged.
  BitBlt(dc, x, y, kGlyphW, kGlyphH, g_glyphs.stripDC, glyph * kGlyphPitch, 0, SRCPAINT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

void TrackView_HBarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (!ctx || !pane || !dc || pane->width <= 0 || pane->height <= 0 || (pane->flags & kPaneFlagNoHitTest)) return;
  RECT bar = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  // The clip narrows only left and right; the bar keeps its full height.
  if (clip) {
    bar.left = std::max(bar.left, clip->left);
    bar.right = std::min(bar.right, clip->right);
  }
  if (bar.left >= bar.right) return;
  // Each way out below this point has to pass RestoreDC, or the caller's DC keeps the narrowed
  // clip region.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  TrackViewHorizontalData& data = pane->data.horizontal;
  TrackView_HBarComputeThumb(ctx);
  const TrackViewBarStyle style = TrackView_ChooseBarStyle();
  // The themed painter can decline by returning false, and drawing then goes on below. The comma
  // expression makes the bitmap style count as done whenever it is chosen.
  if ((style == TrackViewBarStyle::kThemed && TrackView_BarPaintThemed(ctx, pane, dc, false)) ||
      (style == TrackViewBarStyle::kBitmap && (TrackView_BarPaintBitmap(ctx, pane, dc, false), true))) {
    RestoreDC(dc, saved);
    return;
  }
  // Without a scroll-bar class in the visual style the themed look falls back to classic.
  const bool flat = style == TrackViewBarStyle::kFlat;
  const uint32_t pressed = data.pressedPart & 0xffff;
  const LONG top = pane->rect.top, bottom = pane->rect.top + pane->height;
  // Parts stop one row above the pane's bottom: in a pane 17 high they fill rows 0 to 15, and row
  // 16 gets the face colour.
  const RECT track = {data.trackStartX, top, data.trackEndX, bottom - 1};
  if (!flat && g_glyphs.dither) {
    const COLORREF t = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    const COLORREF b = SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
    FillRect(dc, &track, g_glyphs.dither);
    SetTextColor(dc, t);
    SetBkColor(dc, b);
  } else {
    Fill(dc, track, COLOR_SCROLLBAR);
  }
  Fill(dc, RECT{pane->rect.left, bottom - 1, pane->rect.left + pane->width, bottom}, COLOR_BTNFACE);
  if (data.timelineLength > 0) {
    const RECT& t = data.thumb;
    const bool clipped = t.right >= data.trackEndX;
    ClassicButton(dc, RECT{t.left, t.top, t.right, t.bottom - 1}, flat ? false : pressed == kBarThumbBody);
    if (!(pane->flags & kBarFlagNoEdgeZones)) ClassicGrips(dc, RECT{t.left, t.top, t.right, t.bottom - 1}, clipped, flat);
  }
  const int greyArrows = data.timelineLength == 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  const int back = g_glyphs.chevrons ? kGlyphLeftChevron : kGlyphLeftTriangle;
  const int forward = g_glyphs.chevrons ? kGlyphRightChevron : kGlyphRightTriangle;
  // Neighbouring parts share a boundary, so equal positions make a part empty and the loop skips
  // it: with zoomInX equal to sliderX there is no zoom-in button.
  const RECT parts[] = {{pane->rect.left, top, data.trackStartX, bottom - 1},
                        {data.trackEndX, top, data.zoomInX, bottom - 1},
                        {data.zoomInX, top, data.sliderX, bottom - 1},
                        {data.sliderX, top, data.zoomOutX, bottom - 1},
                        {data.zoomOutX, top, data.cornerX, bottom - 1}};
  // The arrays parts, codes and glyphs run in parallel, so an index must mean the same part in all
  // three. Glyph -1 leaves the button bare.
  const uint32_t codes[] = {kBarArrowBack, kBarArrowForward, kBarZoomIn, kBarZoomSlider, kBarZoomOut};
  const int glyphs[] = {back, forward, kGlyphPlus, -1, kGlyphMinus};
  for (int i = 0; i < 5; ++i) {
    if (parts[i].left >= parts[i].right) continue;
    ClassicButton(dc, parts[i], pressed == codes[i]);
    if (glyphs[i] >= 0) Bar_DrawGlyph(&parts[i], dc, glyphs[i], pressed == codes[i], i < 2 ? greyArrows : COLOR_BTNTEXT);
  }
  const RECT corner = {data.cornerX, top, pane->rect.left + pane->width, bottom - 1};
  const uint32_t kind = pane->flags & kBarFlagCornerKindMask;
  // Painted for every corner kind and down to the last row, so kinds without a button still cover
  // what was there.
  Fill(dc, RECT{data.cornerX, top, pane->rect.left + pane->width, bottom}, COLOR_BTNFACE);
  if (corner.left < corner.right && (kind == kBarCornerPlain || kind == kBarCornerZoomTool || kind == kBarCornerFit)) {
    // The zoom-tool button stays down while its tool is on.
    const bool down = pressed == kBarCorner ||
                      (kind == kBarCornerZoomTool && ctx->panes[kPaneEventArea]->data.eventArea.tool == kToolZoom);
    ClassicButton(dc, corner, down);
    const int glyph = kind == kBarCornerZoomTool ? kGlyphMagnifier : kind == kBarCornerFit ? kGlyphFit : -1;
    if (glyph >= 0) Bar_DrawGlyph(&corner, dc, glyph, down, COLOR_BTNTEXT);
  }
  RestoreDC(dc, saved);
}
