// The themed and skin-sheet drawings of the strip's scroll and zoom bars,
// the choice of a style at every paint, the sheet made from the skin's
// scroll-bar image and the nine-grid blit that draws its cells.
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/ui/qzxptheme.h"
#include "skins/skinbitmaps.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewbarpaint.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewvbar.h"
#include "ui/skinlook.h"
#include "kernel/dib/qzdib.h"

namespace {

// The sheet is an even grid of 15 by 3 cells. Cell sizes are whole quotients, so an image 302
// pixels wide gives cells of 20 and its last 2 columns go unused.
constexpr int kSheetColumns = 15;
constexpr int kSheetRows = 3;
constexpr int kSkinScrollImage = 1;  // "TvScroll" among the skin's single images
constexpr int kTrackBorder = 5;
constexpr int kSliderBorder = 3;
constexpr int kTrackViewBarStylesGripInset = 2;
constexpr int kGripStrip = 6;
constexpr int kCentreGripLength = 12;
// Applies to vertical thumbs only; a horizontal one gets its centre glyph at any length.
constexpr int kMinCentreGlyphThumb = 20;
// A hit id holds the pane in its upper 16 bits and the part code in its lower 16.
constexpr uint32_t kHitPaneMask = 0xffff0000;

// Sheet columns.
enum : int {
  // These values are positions in the skin image, so their order must match its layout.
  kCellLeftArrow = 0,
  kCellRightArrow = 1,
  kCellCorner = 2,
  kCellHZoom = 3,
  kCellHCentre = 4,
  kCellHGrips = 5,
  kCellHThumb = 6,
  kCellVThumb = 7,
  kCellUpArrow = 8,
  kCellDownArrow = 9,
  kCellBoxes = 10,
  kCellVZoom = 11,
  kCellVCentre = 12,
  kCellVGrips = 13,
  kCellOther = 14,
};
// Two kinds of column use the rows differently: the thumb columns keep the track's picture in the
// pressed row, and the vertical grips have their normal and hot pictures in the hot and pressed
// rows.
enum : int { kRowNormal = 0, kRowHot = 1, kRowPressed = 2 };

// The rest of the code takes a non-null dc as the sign that a sheet exists, so a failed build must
// clear the whole record. The old member is the bitmap the DC came with, needed again before the
// DC is deleted.
struct Sheet {
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  int cellW = 0, cellH = 0;
};
Sheet g_sheet;
tXPTHEME g_ownTheme{};
const tXPTHEME* g_theme = nullptr;  // installed record, or null for the own one

const tXPTHEME* Theme() { return g_theme ? g_theme : &g_ownTheme; }

// A failed query counts as high contrast being off.
bool HighContrast() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// Skinned and standard looks have separate preferences, so turning skinning on or off can change
// the answer.
bool BitmapOption() {
  return Skin_IsOn(QZSKIN_ON) ? g_appPrefs.barsFromBitmapsSkinned != 0 : g_appPrefs.barsFromBitmapsStandard != 0;
}

// Copes with a half-built sheet and with repeated calls, as each handle is tested and the record
// is reset at the end. The bitmap has to leave the DC first, because GDI does not delete a bitmap
// that is still selected.
void FreeSheet() {
  if (g_sheet.dc) {
    if (g_sheet.old) SelectObject(g_sheet.dc, g_sheet.old);
    DeleteDC(g_sheet.dc);
  }
  if (g_sheet.bitmap) DeleteObject(g_sheet.bitmap);
  g_sheet = Sheet{};
}

// Right and bottom are exclusive: with cells of 20 x 18, column 3 of row 1 is 60, 18, 80, 36.
RECT Cell(int column, int row) {
  return RECT{column * g_sheet.cellW, row * g_sheet.cellH, (column + 1) * g_sheet.cellW, (row + 1) * g_sheet.cellH};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// An opaque text call without any text paints the rectangle in the background colour, which spares
// creating a brush; the DC's own colour is put back afterwards.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  if (Empty(r)) return;
  const COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

// Each channel is halved on its own and rounded down: 255 and 128 give 191.
COLORREF Mean(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// Stretches the whole cell over the rectangle without fixed borders. A sheet must exist, since the
// cell size comes from it.
void DrawCell(HDC dc, const RECT& r, int column, int row) {
  if (Empty(r)) return;
  const RECT cell = Cell(column, row);
  Bar_DrawNineGrid(dc, &r, g_sheet.dc, &cell, 0, 0);
}

int32_t EditTool(const TrackViewContext* ctx) {
  const TrackViewPane* area = ctx->panes[kPaneEventArea];
  // A strip without an event area reports tool 0.
  return area ? area->data.eventArea.tool : 0;
}

// The group of parts a part belongs to: scrolling, zoom, corner, boxes.
int Group(uint32_t part) {
  // The range tests depend on the numeric order of the part codes; a new code placed inside a
  // range joins that group.
  if ((part >= kBarArrowBack && part <= kBarArrowForward) || (part >= kBarThumbStartEdge && part <= kBarThumbEndEdge))
    return 1;
  if (part >= kBarZoomIn && part <= kBarZoomOut) return 2;
  if (part == kBarCorner) return 3;
  if (part == kBarMarkerBox || part == kBarSecondBox) return 4;
  return 0;
}

// Parts light up by group: hovering over an arrow also makes the thumb hot. The pane halves must
// match first, so the same part on another bar stays normal, and a part in no group is never hot.
bool Hot(const TrackViewContext* ctx, const TrackViewPane* pane, uint32_t part) {
  if ((ctx->hoverId & kHitPaneMask) != (pane->hitBase & kHitPaneMask)) return false;
  const int group = Group(ctx->hoverId & 0xffff);
  return group != 0 && group == Group(part);
}

// Pressed wins over hot.
int RowFor(bool pressed, bool hot) { return pressed ? kRowPressed : hot ? kRowHot : kRowNormal; }

// One button part of a bar: its rectangle, code, glyph (-1 none) and sheet column.
struct BarButton {
  RECT rect;
  uint32_t code;
  int glyph;
  int column;
  // The visual-style part and its two states, used only by the themed drawing; column serves the
  // bitmap drawing.
  int themePart;
  int stateNormal, statePressed;
};

// A bar laid out for one paint by either orientation.
struct BarView {
  // Gives both painters one description, so that they need not know the pane's horizontal or
  // vertical data. It is built anew for each paint.
  bool vertical;
  RECT bar;
  RECT track;
  RECT thumb;
  bool thumbShown;
  // Set when the thumb reaches the end of a horizontal track; its end grip is then not drawn.
  bool thumbClipped;
  uint32_t pressed;
  uint32_t flags;
  // Seven is what the vertical bar needs; the horizontal one fills five. Entries from buttonCount
  // on are unused.
  BarButton buttons[7];
  int buttonCount;
  RECT corner;
  int glyphColour;  // of the scroll arrows
};

void Glyph(HDC dc, const RECT& r, int glyph, bool pressed, int colour) {
  if (glyph >= 0 && !Empty(r)) Bar_DrawGlyphTransparent(&r, dc, glyph, pressed, colour);
}

// A part looks pressed while the mouse holds it, but the corner and the marker box also act as
// tool switches and stay down as long as their tool is selected.
bool PressedFor(const TrackViewContext* ctx, const BarView& v, uint32_t code) {
  if (v.pressed == code) return true;
  if (code == kBarCorner && !v.vertical && (v.flags & kBarFlagCornerKindMask) == kBarCornerZoomTool)
    return EditTool(ctx) == kToolZoom;
  if (code == kBarMarkerBox) return EditTool(ctx) == kToolTransient;  // the marker tool
  return false;
}

// Takes the stored thumb as it is. Nothing here recomputes it, so the thumb must be up to date
// before a view is built.
void FillViewCommon(BarView* v, const TrackViewPane* pane, const RECT& thumb, uint32_t pressedPart) {
  v->bar = RECT{pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  v->thumb = thumb;
  v->pressed = pressedPart & 0xffff;
  v->flags = pane->flags;
}

BarView HorizontalView(const TrackViewPane* pane) {
  const TrackViewHorizontalData& d = pane->data.horizontal;
  BarView v{};
  v.vertical = false;
  FillViewCommon(&v, pane, d.thumb, d.pressedPart);
  const LONG top = v.bar.top, bottom = v.bar.bottom;
  v.track = RECT{d.trackStartX, top, d.trackEndX, bottom};
  v.thumbShown = d.timelineLength > 0;
  // A thumb ending exactly at the track's end already counts as clipped.
  v.thumbClipped = d.thumb.right >= d.trackEndX;
  // The arrows are greyed when there is nothing to scroll.
  v.glyphColour = d.timelineLength == 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  const int back = TrackView_BarChevrons() ? kGlyphLeftChevron : kGlyphLeftTriangle;
  const int forward = TrackView_BarChevrons() ? kGlyphRightChevron : kGlyphRightTriangle;
  // Each button starts where its neighbour ends, so a part the layout has dropped becomes an empty
  // rectangle that the painters skip. The zoom buttons borrow the thumb's theme part, as a plain
  // raised face to put a glyph on.
  v.buttons[0] = {{v.bar.left, top, d.trackStartX, bottom}, kBarArrowBack, back, kCellLeftArrow, SBP_ARROWBTN,
                  ABS_LEFTNORMAL, ABS_LEFTPRESSED};
  v.buttons[1] = {{d.trackEndX, top, d.zoomInX, bottom}, kBarArrowForward, forward, kCellRightArrow, SBP_ARROWBTN,
                  ABS_RIGHTNORMAL, ABS_RIGHTPRESSED};
  v.buttons[2] = {{d.zoomInX, top, d.sliderX, bottom}, kBarZoomIn, kGlyphPlus, kCellHZoom, SBP_THUMBBTNHORZ,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttons[3] = {{d.sliderX, top, d.zoomOutX, bottom}, kBarZoomSlider, -1, kCellHZoom, SBP_THUMBBTNHORZ,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttons[4] = {{d.zoomOutX, top, d.cornerX, bottom}, kBarZoomOut, kGlyphMinus, kCellHZoom, SBP_THUMBBTNHORZ,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttonCount = 5;
  v.corner = RECT{d.cornerX, top, v.bar.right, bottom};
  return v;
}

// The bar's top moves down past the divider, but no further than its bottom, so a divider taller
// than the pane gives an empty bar and not an inverted one.
BarView VerticalView(const TrackViewContext* ctx, const TrackViewPane* pane) {
  const TrackViewVerticalData& d = pane->data.vertical;
  BarView v{};
  v.vertical = true;
  FillViewCommon(&v, pane, d.thumb, d.pressedPart);
  // The bus-row bar's divider band is drawn apart, above the bar's parts.
  v.bar.top = std::min<LONG>(v.bar.top + TrackView_VBarDividerHeight(ctx, pane), v.bar.bottom);
  const LONG left = v.bar.left, right = v.bar.right;
  v.track = RECT{left, d.trackStartY, right, d.trackEndY};
  v.thumbShown = d.contentExtent > 0;
  v.thumbClipped = false;
  v.glyphColour = d.contentExtent == 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  const int up = TrackView_BarChevrons() ? kGlyphUpChevron : kGlyphUpTriangle;
  const int down = TrackView_BarChevrons() ? kGlyphDownChevron : kGlyphDownTriangle;
  // A box that is not shown has equal start and end positions and drops out as empty.
  v.buttons[0] = {{left, v.bar.top, right, d.boxMarkerEndY}, kBarMarkerBox, kGlyphMarker, kCellBoxes,
                  SBP_THUMBBTNVERT, SCRBS_NORMAL, SCRBS_PRESSED};
  // This box has a face but no glyph.
  v.buttons[1] = {{left, d.boxMarkerEndY, right, d.boxSecondEndY}, kBarSecondBox, -1, kCellBoxes, SBP_THUMBBTNVERT,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttons[2] = {{left, d.boxSecondEndY, right, d.trackStartY}, kBarArrowBack, up, kCellUpArrow, SBP_ARROWBTN,
                  ABS_UPNORMAL, ABS_UPPRESSED};
  v.buttons[3] = {{left, d.trackEndY, right, d.zoomInY}, kBarArrowForward, down, kCellDownArrow, SBP_ARROWBTN,
                  ABS_DOWNNORMAL, ABS_DOWNPRESSED};
  v.buttons[4] = {{left, d.zoomInY, right, d.sliderY}, kBarZoomIn, kGlyphPlus, kCellVZoom, SBP_THUMBBTNVERT,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttons[5] = {{left, d.sliderY, right, d.zoomOutY}, kBarZoomSlider, -1, kCellVZoom, SBP_THUMBBTNVERT,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttons[6] = {{left, d.zoomOutY, right, d.cornerY}, kBarZoomOut, kGlyphMinus, kCellVZoom, SBP_THUMBBTNVERT,
                  SCRBS_NORMAL, SCRBS_PRESSED};
  v.buttonCount = 7;
  v.corner = RECT{left, d.cornerY, right, v.bar.bottom};
  return v;
}

bool ArrowPart(uint32_t code) { return code == kBarArrowBack || code == kBarArrowForward; }

// The themed drawing; false when the visual style has no scroll-bar class.
bool PaintThemed(const TrackViewContext* ctx, const TrackViewPane* pane, HDC dc, const BarView& v) {
  // On null nothing has been drawn yet, so the caller is free to use another style after false.
  HTHEME theme = OpenThemeData(ctx->window, L"SCROLLBAR");
  if (!theme) return false;
  const int thumbPart = v.vertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ;
  const int gripPart = v.vertical ? SBP_GRIPPERVERT : SBP_GRIPPERHORZ;
  // Where the thumb part has see-through pixels, the parent's background goes down first;
  // otherwise whatever the DC held before would show through.
  if (IsThemeBackgroundPartiallyTransparent(theme, thumbPart, SCRBS_NORMAL)) {
    RECT bar = v.bar;
    DrawThemeParentBackground(ctx->window, dc, &bar);
  }
  auto draw = [&](int part, int state, const RECT& r) {
    if (!Empty(r)) DrawThemeBackground(theme, dc, part, state, &r, nullptr);
  };
  const RECT& t = v.thumb;
  if (v.vertical) {
    // The full track is the base layer and all there is without a thumb; with one, the stretches
    // on either side are drawn over it.
    draw(SBP_LOWERTRACKVERT, SCRBS_NORMAL, v.track);
    if (v.thumbShown) {
      draw(SBP_LOWERTRACKVERT, SCRBS_NORMAL, RECT{v.track.left, t.bottom, v.track.right, v.track.bottom});
      draw(SBP_UPPERTRACKVERT, SCRBS_NORMAL, RECT{v.track.left, v.track.top, v.track.right, t.top});
    }
  } else {
    draw(SBP_LOWERTRACKHORZ, SCRBS_NORMAL, v.track);
    if (v.thumbShown) {
      draw(SBP_LOWERTRACKHORZ, SCRBS_NORMAL, RECT{v.track.left, v.track.top, t.left, v.track.bottom});
      draw(SBP_UPPERTRACKHORZ, SCRBS_NORMAL, RECT{t.right, v.track.top, v.track.right, v.track.bottom});
    }
  }
  if (v.thumbShown) {
    draw(thumbPart, v.pressed == kBarThumbBody ? SCRBS_PRESSED : SCRBS_NORMAL, t);
    // The edge zones are pressed separately from the body, so each grip has its own state.
    const int startState = v.pressed == kBarThumbStartEdge ? SCRBS_PRESSED : SCRBS_NORMAL;
    const int endState = v.pressed == kBarThumbEndEdge ? SCRBS_PRESSED : SCRBS_NORMAL;
    if (!(v.flags & kBarFlagNoEdgeZones)) {
      if (v.vertical) {
        // Each grip is 6 pixels long and starts 2 inside the thumb: for a thumb from 100 to 160
        // they cover 102 to 108 and 152 to 158.
        draw(gripPart, startState, RECT{t.left, t.top + kTrackViewBarStylesGripInset, t.right, t.top + kTrackViewBarStylesGripInset + kGripStrip});
        draw(gripPart, endState, RECT{t.left, t.bottom - kTrackViewBarStylesGripInset - kGripStrip, t.right, t.bottom - kTrackViewBarStylesGripInset});
      } else {
        draw(gripPart, startState, RECT{t.left + kTrackViewBarStylesGripInset, t.top, t.left + kTrackViewBarStylesGripInset + kGripStrip, t.bottom});
        // A clipped thumb has no end to grab here.
        if (!v.thumbClipped)
          draw(gripPart, endState, RECT{t.right - kTrackViewBarStylesGripInset - kGripStrip, t.top, t.right - kTrackViewBarStylesGripInset, t.bottom});
      }
    } else if (v.vertical) {
      // A vertical thumb without edge zones gets one grip in its middle instead: around 150 it
      // runs from 144 to 156.
      const int c = (t.top + t.bottom) / 2;
      draw(gripPart, v.pressed == kBarThumbBody ? SCRBS_PRESSED : SCRBS_NORMAL,
           RECT{t.left + kTrackViewBarStylesGripInset, c - kCentreGripLength / 2, t.right - kTrackViewBarStylesGripInset, c + kCentreGripLength / 2});
    }
  }
  for (int i = 0; i < v.buttonCount; ++i) {
    const BarButton& b = v.buttons[i];
    if (Empty(b.rect)) continue;
    const bool down = PressedFor(ctx, v, b.code);
    draw(b.themePart, down ? b.statePressed : b.stateNormal, b.rect);
    // The theme's arrow buttons already contain their arrows, so only the other buttons get a
    // glyph.
    if (b.themePart != SBP_ARROWBTN)
      Glyph(dc, b.rect, b.glyph, down, COLOR_BTNTEXT);
  }
  const int kind = static_cast<int>(v.flags & kBarFlagCornerKindMask);
  const bool cornerDown = PressedFor(ctx, v, kBarCorner);
  if (!Empty(v.corner)) {
    // Kind 1 is drawn as a thumb face with a gripper, kind 3 as a magnifier button on the
    // horizontal bar only, kind 4 as a fit button; anything else is plain face colour.
    if (kind == 1) {
      draw(thumbPart, SCRBS_NORMAL, v.corner);
      draw(gripPart, SCRBS_NORMAL, v.corner);
    } else if (kind == 3 && !v.vertical) {
      draw(thumbPart, cornerDown ? SCRBS_PRESSED : SCRBS_NORMAL, v.corner);
      // The glyph is centred in a copy moved one pixel left, so the face keeps its place.
      RECT r = v.corner;
      OffsetRect(&r, -1, 0);
      Glyph(dc, r, kGlyphMagnifier, cornerDown, COLOR_BTNTEXT);
    } else if (kind == 4) {
      draw(thumbPart, cornerDown ? SCRBS_PRESSED : SCRBS_NORMAL, v.corner);
      Glyph(dc, v.corner, kGlyphFit, cornerDown, COLOR_BTNTEXT);
    } else {
      Fill(dc, v.corner, Skin_GetColor(QZSKINCOLOR_FACE));
    }
  }
  CloseThemeData(theme);
  (void)pane;
  return true;
}

// Reads its cells from the sheet without testing for one, so a sheet must exist. The order is back
// to front: border lines, track, thumb, grips, buttons, corner.
void PaintBitmap(const TrackViewContext* ctx, const TrackViewPane* pane, HDC dc, const BarView& v) {
  // The lines along the bar's two long sides are halfway between the scroll-bar and highlight
  // colours.
  const COLORREF line = Mean(Skin_GetColor(COLOR_SCROLLBAR), Skin_GetColor(QZSKINCOLOR_HIGHLIGHT));
  const RECT& b = v.bar;
  if (v.vertical) {
    Fill(dc, RECT{b.left, b.top, b.left + 1, b.bottom}, line);
    Fill(dc, RECT{b.right - 1, b.top, b.right, b.bottom}, line);
  } else {
    Fill(dc, RECT{b.left, b.top, b.right, b.top + 1}, line);
    Fill(dc, RECT{b.left, b.bottom - 1, b.right, b.bottom}, line);
  }
  // The track and the thumb lie between the two lines.
  auto inside = [&](RECT r) {
    // Trims one pixel on each long side only; the extent along the bar is unchanged.
    if (v.vertical) {
      r.left = std::max(r.left, b.left + 1);
      r.right = std::min(r.right, b.right - 1);
    } else {
      r.top = std::max(r.top, b.top + 1);
      r.bottom = std::min(r.bottom, b.bottom - 1);
    }
    return r;
  };
  const int thumbColumn = v.vertical ? kCellVThumb : kCellHThumb;
  // The track's picture is in the pressed row of the thumb column, which is why a held thumb is
  // drawn hot or normal and never from that row.
  RECT trackCell = Cell(thumbColumn, kRowPressed);
  const RECT track = inside(v.track);
  if (!Empty(track)) {
    // The track keeps its long sides unstretched, while the thumb below keeps its two ends; hence
    // the borders trade places between the two.
    if (v.vertical) Bar_DrawNineGrid(dc, &track, g_sheet.dc, &trackCell, kTrackBorder, 0);
    else Bar_DrawNineGrid(dc, &track, g_sheet.dc, &trackCell, 0, kTrackBorder);
  }
  // One answer for the thumb and its grips, as they share a hover group.
  const bool scrollHot = Hot(ctx, pane, kBarThumbBody);
  const RECT t = inside(v.thumb);
  if (v.thumbShown && !Empty(t)) {
    RECT cell = Cell(thumbColumn, scrollHot ? kRowHot : kRowNormal);
    if (v.vertical) Bar_DrawNineGrid(dc, &t, g_sheet.dc, &cell, 0, kTrackBorder);
    else Bar_DrawNineGrid(dc, &t, g_sheet.dc, &cell, kTrackBorder, 0);
    if (v.flags & kBarFlagNoEdgeZones) {
      const int column = v.vertical ? kCellVCentre : kCellHCentre;
      const int length = v.vertical ? t.bottom - t.top : t.right - t.left;
      // A vertical thumb shorter than 20 pixels is left without the centre glyph.
      if (!v.vertical || length >= kMinCentreGlyphThumb) {
        RECT r = t;
        if (v.vertical) {
          // The glyph keeps its cell's size along the bar and is stretched only across it. Taking
          // the far side from the near one keeps odd sizes exact: a height of 17 around 100 covers
          // 92 to 109.
          const int c = (t.top + t.bottom) / 2;
          r.top = c - g_sheet.cellH / 2;
          r.bottom = r.top + g_sheet.cellH;
        } else {
          const int c = (t.left + t.right) / 2;
          r.left = c - g_sheet.cellW / 2;
          r.right = r.left + g_sheet.cellW;
        }
        DrawCell(dc, r, column, scrollHot ? kRowHot : kRowNormal);
      }
    } else if (v.vertical) {
      // This column is shifted by one row: normal is in the hot row and hot in the pressed row.
      const RECT grips = Cell(kCellVGrips, scrollHot ? kRowPressed : kRowHot);
      // One cell holds both grips, the upper half for the start of the thumb and the lower half
      // for its end.
      const int half = g_sheet.cellH / 2;
      RECT upper = {grips.left, grips.top, grips.right, grips.top + half};
      RECT lower = {grips.left, grips.top + half, grips.right, grips.bottom};
      RECT top = {t.left, t.top + kTrackViewBarStylesGripInset, t.right, t.top + kTrackViewBarStylesGripInset + half};
      RECT bottom = {t.left, t.bottom - kTrackViewBarStylesGripInset - half, t.right, t.bottom - kTrackViewBarStylesGripInset};
      Bar_DrawNineGrid(dc, &top, g_sheet.dc, &upper, 0, 0);
      Bar_DrawNineGrid(dc, &bottom, g_sheet.dc, &lower, 0, 0);
    } else {
      const RECT grips = Cell(kCellHGrips, scrollHot ? kRowHot : kRowNormal);
      // Here the cell is split left and right. With a width of 17 the start grip gets 8 columns
      // and the end grip the remaining 9.
      const int half = g_sheet.cellW / 2;
      RECT leftHalf = {grips.left, grips.top, grips.left + half, grips.bottom};
      RECT rightHalf = {grips.left + half, grips.top, grips.right, grips.bottom};
      RECT start = {t.left + kTrackViewBarStylesGripInset, t.top, t.left + kTrackViewBarStylesGripInset + half, t.bottom};
      Bar_DrawNineGrid(dc, &start, g_sheet.dc, &leftHalf, 0, 0);
      if (!v.thumbClipped) {
        RECT end = {t.right - kTrackViewBarStylesGripInset - (grips.right - grips.left - half), t.top, t.right - kTrackViewBarStylesGripInset, t.bottom};
        Bar_DrawNineGrid(dc, &end, g_sheet.dc, &rightHalf, 0, 0);
      }
    }
  }
  for (int i = 0; i < v.buttonCount; ++i) {
    const BarButton& button = v.buttons[i];
    if (Empty(button.rect)) continue;
    const bool down = PressedFor(ctx, v, button.code);
    const int row = RowFor(down, Hot(ctx, pane, button.code));
    // The slider's length can differ from the cell's, so its two ends keep their shape and only
    // the middle stretches.
    if (button.code == kBarZoomSlider) {
      RECT cell = Cell(button.column, row);
      if (v.vertical) Bar_DrawNineGrid(dc, &button.rect, g_sheet.dc, &cell, 0, kSliderBorder);
      else Bar_DrawNineGrid(dc, &button.rect, g_sheet.dc, &cell, kSliderBorder, 0);
      continue;
    }
    DrawCell(dc, button.rect, button.column, row);
    const bool hotGroup = Hot(ctx, pane, button.code);
    // The arrows take the view's colour, which may be grey, only while the scroll group is not
    // hot; other glyphs keep the button-text colour.
    Glyph(dc, button.rect, button.glyph, down,
          ArrowPart(button.code) && !hotGroup ? v.glyphColour : COLOR_BTNTEXT);
  }
  if (!Empty(v.corner)) {
    const bool down = PressedFor(ctx, v, kBarCorner);
    // The cell is drawn for every corner kind; only kinds 3 and 4 add a glyph on top.
    DrawCell(dc, v.corner, kCellCorner, RowFor(down, Hot(ctx, pane, kBarCorner)));
    const int kind = static_cast<int>(v.flags & kBarFlagCornerKindMask);
    if (kind == 3 && !v.vertical) Glyph(dc, v.corner, kGlyphMagnifier, down, COLOR_BTNTEXT);
    if (kind == 4) Glyph(dc, v.corner, kGlyphFit, down, COLOR_BTNTEXT);
  }
}

}  // namespace

// Depends on its inputs alone. Active themes win unless the bitmap option is on. With the option
// on but no sheet, themes are passed over as well and the choice falls to flat or classic.
TrackViewBarStyle TrackView_PickBarStyle(const TrackViewBarStyleInputs& in) {
  if (in.themesActive && !in.bitmapOption) return TrackViewBarStyle::kThemed;
  if (in.sheet) return TrackViewBarStyle::kBitmap;
  if (in.skinning) return TrackViewBarStyle::kFlat;
  return TrackViewBarStyle::kClassic;
}

// Gathers the inputs afresh on every call, so a changed theme, preference, sheet or skin state
// counts from the next paint on.
TrackViewBarStyle TrackView_ChooseBarStyle() {
  const tXPTHEME* theme = Theme();
  TrackViewBarStyleInputs in{};
  in.themesActive = theme->themed != 0;
  in.bitmapOption = BitmapOption();
  in.sheet = g_sheet.dc != nullptr;
  in.skinning = Skin_IsOn(QZSKIN_ON) != FALSE;
  return TrackView_PickBarStyle(in);
}

// Only the pointer is kept, so the record must outlive its use here; null goes back to the own
// record.
void TrackView_SetBarTheme(const tXPTHEME* theme) { g_theme = theme; }

// Pairs with TrackView_FreeBarStyles, which releases both the sheet and the own theme record.
void TrackView_InitBarStyles() {
  XPTheme_Initialize(&g_ownTheme, 0, TRUE);
  TrackView_RefreshBarSheet();
}

void TrackView_FreeBarStyles() {
  FreeSheet();
  XPTheme_Cleanup(&g_ownTheme);
}

bool TrackView_HasBarSheet() { return g_sheet.dc != nullptr; }

// Builds the sheet from scratch. The old one goes first, so every early return leaves no sheet and
// the style choice moves on. The preference, skin image and contrast setting are read only here,
// so a change in them reaches the sheet with the next call.
void TrackView_RefreshBarSheet() {
  FreeSheet();
  const SkinBitmap& image = g_skinBitmaps.singles[kSkinScrollImage];
  if (!BitmapOption() || !image.bitmap || HighContrast()) return;
  BITMAP info{};
  // A smaller image would give cells of zero width or height.
  if (!GetObjectW(image.bitmap, sizeof(info), &info) || info.bmWidth < kSheetColumns || info.bmHeight < kSheetRows)
    return;
  BITMAPINFO bi = QzDib_TopDownInfo(info.bmWidth, info.bmHeight);
  void* bits = nullptr;
  g_sheet.bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  g_sheet.dc = CreateCompatibleDC(nullptr);
  HDC source = CreateCompatibleDC(nullptr);
  // FreeSheet knows only the handles kept in the sheet, so the temporary source DC is released
  // apart.
  if (!g_sheet.bitmap || !g_sheet.dc || !source) {
    if (source) DeleteDC(source);
    FreeSheet();
    return;
  }
  g_sheet.old = SelectObject(g_sheet.dc, g_sheet.bitmap);
  HGDIOBJ oldSource = SelectObject(source, image.bitmap);
  BitBlt(g_sheet.dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The skin's bitmap is taken out of the temporary DC, as it belongs to the skin and lives on.
  SelectObject(source, oldSource);
  DeleteDC(source);
  // An image whose alpha bytes are all 0 (any image of fewer bits, and 32-bit
  // ones drawn without alpha) is opaque: the blend then copies it as it is.
  GdiFlush();
  // GDI may still hold the copy in its batch, so the flush has to come before the pixels are read
  // directly. The loops treat the section as 32 bits a pixel.
  auto* px = static_cast<uint32_t*>(bits);
  const LONG count = info.bmWidth * info.bmHeight;
  bool anyAlpha = false;
  // Stops at the first pixel with alpha; one is enough to keep the image's own alpha throughout.
  for (LONG i = 0; i < count && !anyAlpha; ++i) anyAlpha = (px[i] & 0xff000000u) != 0;
  if (!anyAlpha)
    for (LONG i = 0; i < count; ++i) px[i] |= 0xff000000u;
  g_sheet.cellW = info.bmWidth / kSheetColumns;
  g_sheet.cellH = info.bmHeight / kSheetRows;
}

// Cuts the cell into at most three slices along one axis: the two outer ones keep their size in
// that direction and the middle one stretches. A positive hBorder takes precedence, so vBorder is
// then ignored; with neither, the cell is stretched whole.
void Bar_DrawNineGrid(HDC dc, const RECT* dest, HDC sheet, const RECT* cell, int hBorder, int vBorder) {
  if (!dc || !dest || !sheet || !cell || Empty(*dest) || Empty(*cell)) return;
  // Per-pixel alpha at full constant opacity; AlphaBlend expects the sheet's colours to be
  // premultiplied by their alpha.
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  auto blit = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    // A clamped border can leave a slice with no width or height, which is skipped here.
    if (dw > 0 && dh > 0 && sw > 0 && sh > 0) AlphaBlend(dc, dx, dy, dw, dh, sheet, sx, sy, sw, sh, blend);
  };
  const int dw = dest->right - dest->left, dh = dest->bottom - dest->top;
  const int sw = cell->right - cell->left, sh = cell->bottom - cell->top;
  // A border leaves at least one source column (row) to stretch.
  if (hBorder > 0) {
    // For a border of 5, a target 8 wide and a cell 20 wide this is the least of 5, 4 and 9: two
    // slices of 4 and an empty middle. So the ends never overlap in a narrow target.
    const int b = std::max(0, std::min({hBorder, dw / 2, (sw - 1) / 2}));
    blit(dest->left, dest->top, b, dh, cell->left, cell->top, b, sh);
    blit(dest->left + b, dest->top, dw - 2 * b, dh, cell->left + b, cell->top, sw - 2 * b, sh);
    blit(dest->right - b, dest->top, b, dh, cell->right - b, cell->top, b, sh);
  } else if (vBorder > 0) {
    // The same limit applied to heights.
    const int b = std::max(0, std::min({vBorder, dh / 2, (sh - 1) / 2}));
    blit(dest->left, dest->top, dw, b, cell->left, cell->top, sw, b);
    blit(dest->left, dest->top + b, dw, dh - 2 * b, cell->left, cell->top + b, sw, sh - 2 * b);
    blit(dest->left, dest->bottom - b, dw, b, cell->left, cell->bottom - b, sw, b);
  } else {
    blit(dest->left, dest->top, dw, dh, cell->left, cell->top, sw, sh);
  }
}

// The band is filled with the face colour first, so pixels the later drawing leaves open are still
// covered. If the theme cannot be opened, the themed request falls through to the plain highlight
// and shadow lines.
void Bar_DrawBusDivider(const TrackViewContext* ctx, HDC dc, const RECT& band, bool themed) {
  if (!dc || Empty(band)) return;
  Fill(dc, band, Skin_GetColor(QZSKINCOLOR_FACE));
  if (themed && ctx) {
    if (HTHEME theme = OpenThemeData(ctx->window, L"SCROLLBAR")) {
      // Stops one row short of the band, leaving a line of face colour below; a band one pixel
      // high gets no thumb face at all.
      const RECT thumb = {band.left, band.top, band.right, std::max(band.top, band.bottom - 1)};
      if (!Empty(thumb)) DrawThemeBackground(theme, dc, SBP_THUMBBTNVERT, SCRBS_NORMAL, &thumb, nullptr);
      CloseThemeData(theme);
      return;
    }
  }
  Fill(dc, RECT{band.left, band.top, band.right, band.top + 1}, Skin_GetColor(QZSKINCOLOR_HIGHLIGHT));
  // In a band one pixel high the shadow would cover the highlight, so only the highlight is drawn.
  if (band.bottom - band.top > 1)
    Fill(dc, RECT{band.left, band.bottom - 1, band.right, band.bottom}, Skin_GetColor(QZSKINCOLOR_SHADOW));
}

// State 1 is hot, 2 is pressed and any other value normal. Without a sheet an edged face takes
// over, where hot looks the same as normal.
void Bar_DrawSkinCell(HDC dc, const RECT* rect, int state) {
  if (!dc || !rect || Empty(*rect)) return;
  if (g_sheet.dc) {
    DrawCell(dc, *rect, kCellOther, state == 1 ? kRowHot : state == 2 ? kRowPressed : kRowNormal);
    return;
  }
  RECT r = *rect;
  Fill(dc, r, Skin_GetColor(QZSKINCOLOR_FACE));
  DrawEdge(dc, &r, state == 2 ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
}

// False means nothing was painted, and the caller has to draw the bar in another style.
bool TrackView_BarPaintThemed(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, bool vertical) {
  return PaintThemed(ctx, pane, dc, vertical ? VerticalView(ctx, pane) : HorizontalView(pane));
}

void TrackView_BarPaintBitmap(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, bool vertical) {
  // Without a sheet nothing is drawn, and the caller is not told.
  if (!g_sheet.dc) return;
  PaintBitmap(ctx, pane, dc, vertical ? VerticalView(ctx, pane) : HorizontalView(pane));
}
