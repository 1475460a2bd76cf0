/*
 * Lays out and paints a strip's time ruler and draws the event area's grid lines at matching
 * intervals. The handler table leads the pane's calls here, and fetching that table also installs
 * the grid painter. A paint goes from background to ticks and labels, then the inverted selection,
 * then the cursor handle on top. Painting also leaves state behind: the handle's position, the
 * ruler interval and, when the grid follows the ruler, the grid spacing in the context.
 */
#include "timeline/rulers/timeruler.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/timequantize.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "ui/skinlook.h"

// Counts completed paints; one that returns early for an empty or roomless pane is not counted.
uint32_t g_timeRulerRepaintCount = 0;
int32_t g_timeRulerHandleX = 0;

namespace {

constexpr int kMajorTickHeight = 6;
// MinorStrip::Make places its base line at row 0 or row 2 of these three, so those literals depend
// on this height.
constexpr int kMinorStripHeight = 3;
constexpr int kTextInset = 2;
constexpr int kTextTopInset = 4;
constexpr int kTextBottomInset = 3;
// With a ruler interval shorter than this, in time units and not pixels, no grid lines are drawn.
constexpr double kMinGridInterval = 8.0;

// Right and bottom come from width and height, not from the stored rect: the layout keeps the
// width at 1 or more even when the rect is empty.
RECT PaneRect(const TrackViewPane* pane) {
  return {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
}

bool TimeRulerDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void FillColour(HDC dc, const RECT& r, int colourIndex) { FillRect(dc, &r, Skin_GetBrush(colourIndex)); }

void Line(HDC dc, int x, int top, int height, int colourIndex) {
  const RECT r{x, top, x + 1, top + height};
  FillColour(dc, r, colourIndex);
}

// The minor-tick strip of one interval, drawn once per paint and copied at every major tick.
struct MinorStrip {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the DC was created with. It is selected back before the DC goes, so that the
  // strip's own bitmap is free to be deleted.
  HGDIOBJ old = nullptr;
  int width = 0;
  ~MinorStrip() {
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  // Meant for one call per object, since the handles are overwritten without being freed. On false
  // the caller still draws the major ticks, just without minor ones.
  bool Make(HDC target, int stripWidth, int count, double gap, bool below) {
    if (stripWidth < 1) return false;
    dc = CreateCompatibleDC(target);
    // Made compatible with the target, because a new memory DC holds a monochrome bitmap and would
    // give a monochrome strip.
    bitmap = CreateCompatibleBitmap(target, stripWidth, kMinorStripHeight);
    if (!dc || !bitmap) return false;
    old = SelectObject(dc, bitmap);
    width = stripWidth;
    FillColour(dc, RECT{0, 0, stripWidth, kMinorStripHeight}, COLOR_BTNFACE);
    // The base line lies on the pane edge that faces the event area: the top row for a ruler below
    // it, the bottom row for one above.
    const RECT base = below ? RECT{0, 0, stripWidth, 1} : RECT{0, 2, stripWidth, 3};
    FillColour(dc, base, below ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    for (int i = 0; i < count; ++i) {
      // Each position is rounded from the exact product, so errors do not add up: a gap of 7.3
      // gives 0, 7, 15, 22, where adding a rounded 7 would reach 21.
      const int x = static_cast<int>(TrackView_Round(i * gap));
      Line(dc, x, 0, kMinorStripHeight, COLOR_WINDOWFRAME);
      Line(dc, x + 1, 0, kMinorStripHeight, COLOR_BTNHIGHLIGHT);
    }
    return true;
  }
};

void DrawCursorHandle(HDC dc, int x, int bottom, bool scrubbing) {
  const POINT points[3] = {{x - kCursorHandleWidth / 2, bottom - kCursorHandleHeight},
                           {x + kCursorHandleWidth / 2, bottom - kCursorHandleHeight},
                           {x, bottom - 1}};
  HBRUSH brush = CreateSolidBrush(Skin_GetColor(scrubbing ? COLOR_HIGHLIGHT : COLOR_WINDOWTEXT));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // Without a pen the triangle is its filled inside alone, with no outline in another colour.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, points, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

// The entries are positional and must follow the member order of TrackViewPaneHandlers.
const TrackViewPaneHandlers kRulerHandlers = {
    nullptr, TimeRuler_Layout, TimeRuler_HitTest, TimeRuler_OnMessage, TimeRuler_Paint, TimeRuler_GetCursor, nullptr,
    nullptr, TimeRuler_OnHelp};

// Strips whose ruler is this one draw the event area's grid from its ticks.
void RulerGrid(TrackViewContext* ctx, HDC dc, const RECT* rect) {
  // The painter hook is shared, so a strip with another kind of ruler must be left out: its pane
  // data would be misread as TimeRulerData.
  if (ctx->panes[kPaneRuler]->handlers == &kRulerHandlers) TimeRuler_PaintGridLines(ctx, dc, rect);
}

}  // namespace

// A view of the pane's own storage, with nothing allocated; valid just for panes that use this
// ruler's handlers.
TimeRulerData* TimeRuler_Data(TrackViewPane* pane) { return reinterpret_cast<TimeRulerData*>(pane->data.raw); }

const TrackViewPaneHandlers* TimeRuler_PaneHandlers() {
  TrackView_RulerGridPainter = RulerGrid;
  return &kRulerHandlers;
}

void TimeRuler_Layout(TrackViewContext*, TrackViewPane* pane, RECT* freeRect) {
  const int height = QzGetUIFontTextHeight(kRulerFontId, L"0") + kRulerExtraHeight;
  const int available = freeRect->bottom - freeRect->top;
  // Too little space hides the ruler if its flags allow that; otherwise it keeps its full height.
  // With 10 pixels free and 24 needed, the result is 0 or 24.
  const int h = available < height && (pane->flags & kRulerMayHide) ? 0 : height;
  pane->rect.left = freeRect->left;
  pane->rect.top = (pane->flags & kRulerBelowArea) ? freeRect->bottom - h : freeRect->top;
  pane->rect.right = freeRect->right;
  pane->rect.bottom = pane->rect.top + h;
  pane->width = std::max<int32_t>(freeRect->right - freeRect->left, 1);
  pane->height = h;
  // Such a pane has its rect set but takes nothing from the free area, and TimeRuler_Paint skips
  // it.
  if (pane->flags & kRulerNoRoom) return;
  if (pane->flags & kRulerBelowArea) freeRect->bottom -= h;
  else freeRect->top += h;
}

// Needs a visibleDuration above zero, as it divides by it; TimeRuler_Paint checks that first. Text
// settings of the DC are restored at the end, while the font is the caller's to select.
void TimeRuler_PaintTicks(TrackViewContext* ctx, const RECT* pane, int64_t start, int64_t span, uint32_t flags,
                          HDC dc, const RECT* clip, TimeRulerLabelFunction label) {
  TimeRulerTickList list;
  TimeRuler_LayoutTicks(ctx, pane, start, span, flags, dc, clip, label, &list);
  if (list.ticks.empty() && !list.edgeLabel) return;
  const bool below = (flags & kRulerBelowArea) != 0;
  // An interval of 1000 in a view of 10000 over 800 pixels is 80 pixels, and the strip is made 79
  // wide so that a copy stops short of the next major tick.
  const int intervalPixels =
      static_cast<int>(TrackView_Round(list.step.interval * ctx->width / static_cast<double>(ctx->visibleDuration)));
  MinorStrip strip;
  const bool haveStrip = strip.Make(dc, intervalPixels - 1, list.minorCount, list.minorGap, below);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, Skin_GetColor(COLOR_BTNTEXT));
  const UINT oldAlign = SetTextAlign(dc, below ? (TA_TOP | TA_LEFT) : (TA_BOTTOM | TA_LEFT));
  const int textY = below ? pane->top + kTextTopInset : pane->bottom - kTextBottomInset;
  const int tickTop = below ? pane->top : pane->bottom - kMajorTickHeight;
  const int stripTop = below ? pane->top : pane->bottom - kMinorStripHeight;
  for (const TimeRulerTick& tick : list.ticks) {
    if (tick.labelled) {
      // The text is drawn transparently, so its box is cleared of earlier marks first; the tick
      // lines follow and stay on top.
      FillColour(dc, tick.labelRect, COLOR_BTNFACE);
      RECT textClip = tick.labelRect;
      ExtTextOutW(dc, tick.x + kTextInset, textY, ETO_CLIPPED, &textClip, tick.label.c_str(),
                  static_cast<UINT>(tick.label.size()), nullptr);
    }
    // A tick up to one interval left of the pane still counts, because its minor ticks reach into
    // view.
    if (tick.x >= pane->left - intervalPixels && tick.x < pane->right) {
      Line(dc, tick.x, tickTop, kMajorTickHeight, COLOR_WINDOWFRAME);
      Line(dc, tick.x + 1, tickTop, kMajorTickHeight, COLOR_BTNHIGHLIGHT);
      if (haveStrip) {
        // Cuts the strip to the pane. With the left edge at 0, a tick at -30 and a 79 pixel strip,
        // columns 0 to 48 are copied, starting at strip column 30.
        const int x0 = std::max<int>(tick.x, pane->left);
        const int x1 = std::min<int>(tick.x + strip.width, pane->right);
        if (x1 > x0) BitBlt(dc, x0, stripTop, x1 - x0, kMinorStripHeight, strip.dc, x0 - tick.x, 0, SRCCOPY);
      }
    }
  }
  if (list.edgeLabel) {
    RECT textClip = *pane;
    ExtTextOutW(dc, pane->left + kTextInset, textY, ETO_CLIPPED, &textClip, list.edgeText.c_str(),
                static_cast<UINT>(list.edgeText.size()), nullptr);
  }
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void TimeRuler_Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (pane->width <= 0 || pane->height <= 0 || (pane->flags & kRulerNoRoom)) return;
  const RECT r = PaneRect(pane);
  FillColour(dc, r, COLOR_BTNFACE);
  RECT edge = r;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
  if (ctx->visibleDuration > 0 && ctx->width > 0) {
    HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kRulerFontId));
    // The time across this pane's width: 400 of 800 pixels in a view of 10000 gives 5000.
    const int64_t span = MulDiv64(ctx->visibleDuration, pane->width, ctx->width);
    TimeRuler_PaintTicks(ctx, &r, TrackView_XToTime(ctx, r.left), span, pane->flags, dc, clip,
                         (pane->flags & kRulerSampleLabels) ? TimeRuler_FormatSampleLabel : TimeRuler_FormatLabel);
    SelectObject(dc, oldFont);
    if ((pane->flags & kRulerShowSelection) && ctx->selectionWidth != 0) {
      // The band is one pixel wider than the selection: x 100 and width 50 invert columns 100 to
      // 150. Inverting before the handle is drawn leaves the handle its own colour.
      const int x0 = std::max<int>(ctx->selectionX, r.left);
      const int x1 = std::min<int>(ctx->selectionX + ctx->selectionWidth + 1, r.right);
      if (x1 > x0) PatBlt(dc, x0, r.top, x1 - x0, r.bottom - r.top, DSTINVERT);
    }
  }
  Line(dc, r.left + 1, r.top, r.bottom - r.top, COLOR_BTNFACE);
  Line(dc, r.right - 2, r.top, r.bottom - r.top, COLOR_BTNFACE);
  SetPixel(dc, r.left, r.bottom - 1, Skin_GetColor(COLOR_BTNSHADOW));
  SetPixel(dc, r.right - 1, r.bottom - 1, Skin_GetColor(COLOR_BTNSHADOW));
  const bool followsPlay = (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
  // The handle rides on the play line during followed playback; if that has no usable position, it
  // falls back to the cursor's time.
  const int x = followsPlay && ctx->playLineX > -32766 ? ctx->playLineX : TrackView_TimeToX(ctx, ctx->cursor);
  DrawCursorHandle(dc, x, r.bottom, false);
  ++g_timeRulerRepaintCount;
  g_timeRulerHandleX = x;
  TimeRuler_Data(pane)->handleX = x;
}

// The part is in the low 16 bits of the hit code. Ctrl or Alt held gives the sizing cursor over
// every part.
LPCWSTR TimeRuler_GetCursor(TrackViewContext*, TrackViewPane*, uint32_t hitCode) {
  const uint32_t part = hitCode & 0xFFFF;
  if (part == kRulerPartHandle || part == kRulerPartHandleReversed || TimeRulerDown(VK_CONTROL) || TimeRulerDown(VK_MENU))
    return IDC_SIZEWE;
  return IDC_ARROW;
}

LRESULT TimeRuler_OnHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return kTimeRulerHelpTopic; }

void TimeRuler_PaintGridLines(TrackViewContext* ctx, HDC dc, const RECT* area) {
  if (!ctx || ctx->visibleDuration <= 0 || ctx->width <= 0 || !area) return;
  // Labels are measured in the ruler's font, since their width decides the step.
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kRulerFontId));
  const int32_t labelWidth = TimeRuler_LabelWidth(ctx, dc, TimeRuler_FormatLabel, nullptr);
  SelectObject(dc, oldFont);
  const double u = static_cast<double>(ctx->visibleDuration) / ctx->width;
  // Marks are asked for at least 1.8 label widths apart: a 50 pixel label at 10 time units a pixel
  // asks for 900 units.
  const TimeRulerStep step = TimeRuler_Step(labelWidth * 1.8 * u, &ctx->timeFormat);
  // Kept at 1 or more because it is a divisor below.
  const double interval = std::max(step.interval, 1.0);
  TimeRulerData* data = TimeRuler_Data(ctx->panes[kPaneRuler]);
  // Stored before the early return below, so the interval and the grid spacing stay current even
  // when the lines are too dense to draw.
  data->rulerInterval = interval;
  const TrackViewSettings& settings = g_trackViewSettings;
  const AppEditingPrefs& prefs = g_appPrefs.editing;
  if (prefs.gridSpacing == 0) {  // the grid follows the ruler marks
    ctx->gridSpacing = interval;
    data->gridQuantizeRate = step.quantizeRate;
  }
  if (interval < kMinGridInterval) return;
  const int64_t offset = ctx->timeFormat.rulerOffset;
  // Rounding down also holds left of the offset: with an interval of 1000, a start 500 before it
  // gives -1, where truncation would give 0 and miss a line. The two extra lines in the count
  // cover part intervals at the ends.
  const int64_t first = static_cast<int64_t>(std::floor((ctx->visibleStart - offset) / interval));
  const int64_t count = CeilToInt64(ctx->visibleDuration / interval) + 2;
  const bool solid = prefs.enableSnapping && prefs.snapToGrid;
  HBRUSH brush = CreateSolidBrush(solid ? settings.snapGridColors[0] : settings.intervalGridColors[0]);
  const COLORREF oldText = SetTextColor(dc, settings.intervalGridColors[0]);
  const COLORREF oldBack = SetBkColor(dc, settings.intervalGridColors[1]);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const int selLeft = ctx->selectionX, selRight = ctx->selectionX + ctx->selectionWidth;
  for (int64_t k = first; k < first + count; ++k) {
    int64_t shown = TrackView_Round(k * interval);
    // Snapped to frames before the offset is added, so frames are counted from the ruler's zero.
    if (step.quantizeRate > 0.0) shown = TimeQuantize_ToFrame(shown, step.quantizeRate);
    const int x = TrackView_TimeToX(ctx, TrackView_SaturatingAdd(shown, offset));
    if (x < area->left || x >= area->right) continue;
    if (solid) {
      const RECT line{x, area->top, x + 1, area->bottom};
      FillRect(dc, &line, brush);
    } else {
      // Lines inside the selection use another raster operation; the right edge is exclusive,
      // unlike the ruler's inverted band.
      const bool inside = ctx->selectionWidth != 0 && x >= selLeft && x < selRight;
      PatBlt(dc, x, area->top, 1, area->bottom - area->top, inside ? kGridRopInside : kGridRopOutside);
    }
  }
  // The brush must be out of the DC before it is deleted.
  SelectObject(dc, oldBrush);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  DeleteObject(brush);
}
