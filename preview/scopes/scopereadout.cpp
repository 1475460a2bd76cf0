/*
 * Follows the mouse over a panel and draws the value under it straight onto the window, leaving
 * the scope image untouched so that the marks can be wiped by copying the image back. Drawing
 * records the rectangles it touched in the panel's dirty list, and restoring copies those and
 * empties the list; as drawing starts a new list, old marks must be restored first. A click on the
 * box runs the mode menu, and choosing a mode redraws the graticule in the image under the
 * window's lock. The histogram's statistics, by contrast, are written into the image itself.
 */
#include "preview/scopes/scopereadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kernel/ui/qzuifont.h"
#include "preview/scopes/scopegraticule.h"
#include "preview/scopes/scopelayout.h"
#include "preview/scopes/scopeswindow.h"

namespace {

constexpr int kScopeReadoutUiFont = 100;
constexpr int kRightAlignRoom = 55;
constexpr double kScopeReadoutPi = 3.14159265358979323846;

bool InRect(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }
bool InArea(const ScopeRect& a, POINT p) {
  return p.x >= a.left && p.x <= a.right && p.y >= a.top && p.y <= a.bottom;
}
// ScopeRect includes its right and bottom while RECT does not, so both grow by one.
RECT AreaRect(const ScopeRect& a) { return RECT{a.left, a.top, a.right + 1, a.bottom + 1}; }

void AddDirty(ScopePanel* panel, RECT r) {
  RECT clipped;
  const RECT area = AreaRect(panel->inner);
  // Marks outside the inner area were clipped away when drawn, so they need no restoring.
  if (!IntersectRect(&clipped, &r, &area)) return;
  if (panel->dirtyCount < kScopeDirtyRects) panel->dirty[panel->dirtyCount++] = clipped;
}

}  // namespace

// Turns a window position into the scope's units by undoing the scaling of its graticule. Values
// are rounded down, and a plot without size reads as zero.
void ScopePanel_ReadoutText(const ScopePanel* panel, POINT pt, wchar_t* out, int capacity) {
  const ScopeRect& a = panel->inner;
  const ScopeRect& p = panel->plot;
  switch (panel->kind) {
    case kScopeVectorscope: {
      // The half of the plot's shorter side stands for 120 percent, or 45 when zoomed. In a normal
      // plot 240 pixels high one percent is one pixel, so a point 60 pixels from the centre reads
      // 60%.
      const double n = panel->modeCommand == kScopeModeVectorZoomed ? 45.0 : 120.0;
      const double dx = pt.x - (p.left + p.right) * 0.5, dy = pt.y - (p.top + p.bottom) * 0.5;
      double angle;
      // Straight above the centre is 90 degrees and straight below 270; the centre itself reads
      // 90. Elsewhere dy is negated because y grows downwards, so angles run anticlockwise from
      // the right.
      if (dx == 0.0)
        angle = dy > 0 ? 270.0 : 90.0;
      else
        angle = std::atan2(-dy, dx) * 180.0 / kScopeReadoutPi;
      if (angle < 0) angle += 360.0;
      const double unit = std::min(p.Width(), p.Height()) * 0.5 / n;
      const double magnitude = unit > 0 ? std::sqrt(dx * dx + dy * dy) / unit : 0.0;
      swprintf(out, capacity, L"%.0f\u00B0, %.0f%%", std::floor(angle), std::floor(magnitude));
      break;
    }
    case kScopeWaveform: {
      // The plot's height spans 160 units, 30 of them below zero. At 320 pixels a unit is 2
      // pixels, zero lies 60 above the bottom, and the top reads 130.
      const double k = p.Height() / 160.0;
      swprintf(out, capacity, L"%.0f%%", k > 0 ? std::floor((p.bottom - 30 * k - pt.y) / k) : 0.0);
      break;
    }
    case kScopeHistogramKind: {
      // The 256 code values have a margin of 16 on either side, 288 in all. At a width of 576 each
      // takes 2 pixels, so 32 pixels from the left reads 0.
      const double d = a.Width() / 288.0;
      swprintf(out, capacity, L"%.0f", d > 0 ? std::floor((pt.x - a.left) / d - 16) : 0.0);
      break;
    }
    default: {
      // The same scale as the histogram's, but turned upright, with values rising from the bottom.
      const double d = a.Height() / 288.0;
      swprintf(out, capacity, L"%.0f", d > 0 ? std::floor((a.bottom - pt.y) / d - 16) : 0.0);
      break;
    }
  }
}

bool ScopeReadout_HitTest(ScopePanel* panel, POINT point, bool leftHeld) {
  // While the box is held down the panel keeps the mouse wherever it goes, and the last cursor
  // position stays as it was.
  if ((panel->mouse & kPanelMouseBoxPressed) && leftHeld) return true;
  const bool hit = ((panel->flags & kPanelBox) && InRect(panel->box, point)) ||
                   ((panel->flags & kPanelGraticule) && InArea(panel->inner, point));
  if (hit) panel->lastCursor = point;
  return hit;
}

bool ScopeReadout_MouseMove(ScopesWindow* w, ScopePanel* panel, HDC dc, const POINT* point) {
  // The pressed bit carries over; the hover bits are worked out anew. The box is tested first, so
  // at most one of them is set.
  uint32_t state = panel->mouse & kPanelMouseBoxPressed;
  if (point && (panel->flags & kPanelBox) && InRect(panel->box, *point))
    state |= kPanelMouseOverBox;
  else if (point && (panel->flags & kPanelGraticule) && InArea(panel->inner, *point))
    state |= kPanelMouseOverGraph;
  const bool wasOver = panel->mouse & kPanelMouseOverGraph;
  const bool moved = !point || point->x != panel->lastCursor.x || point->y != panel->lastCursor.y;
  if (wasOver && (!(state & kPanelMouseOverGraph) || moved || !point)) ScopeReadout_Restore(w, panel, dc);
  const bool boxChanged = (state ^ panel->mouse) & kPanelMouseOverBox;
  panel->mouse = state;
  panel->lastCursor = point ? *point : POINT{-1, -1};
  if (state & kPanelMouseOverGraph) ScopeReadout_Draw(w, panel, dc);
  // The header shows only whether the box is hovered, so it is repainted just when that changes.
  if (boxChanged) ScopePanel_PaintHeader(panel, dc);
  return state != 0;
}

void ScopeReadout_Click(ScopesWindow* w, ScopePanel* panel, POINT point) {
  if (!(panel->flags & kPanelBox) || !InRect(panel->box, point) || !panel->menu) return;
  HMENU popup = GetSubMenu(panel->menu, 0);
  if (!popup) return;
  // Painted at once through UpdateWindow, because the menu call below does not return until the
  // menu closes and the box should look pressed meanwhile.
  panel->mouse |= kPanelMouseBoxPressed | kPanelMouseOverBox;
  InvalidateRect(w->view, &panel->box, FALSE);
  UpdateWindow(w->view);
  CheckMenuRadioItem(popup, 0, GetMenuItemCount(popup) - 1, panel->menuPosition, MF_BYPOSITION);
  RECT box = panel->box;
  // The menu position and the rectangle to keep clear are both in screen coordinates.
  MapWindowPoints(w->view, nullptr, reinterpret_cast<POINT*>(&box), 2);
  UINT align = TPM_LEFTALIGN;
  LONG x = box.left;
  // With too little room to the right of the box, the menu lines up with the box's right side and
  // opens leftwards.
  if (panel->panel.right - panel->box.left < kRightAlignRoom + panel->widestItem.cx) {
    align = TPM_RIGHTALIGN;
    x = box.right;
  }
  TPMPARAMS params{sizeof(params), box};
  // The choice arrives at the view as WM_COMMAND, not as a return value. If the menu does not fit
  // below, the excluded rectangle keeps it from covering the box.
  TrackPopupMenuEx(popup, align | TPM_TOPALIGN | TPM_VERTICAL | TPM_RIGHTBUTTON, x, box.bottom, w->view, &params);
  panel->mouse &= ~kPanelMouseBoxPressed;
  InvalidateRect(w->view, &panel->box, FALSE);
}

void ScopeReadout_Restore(ScopesWindow* w, ScopePanel* panel, HDC dc) {
  // The lock keeps the image from being redrawn or replaced during the copy. Window and image
  // share coordinates, so each rectangle is copied to its own place; without an image the list is
  // just emptied.
  EnterCriticalSection(&w->lock);
  for (int32_t i = 0; i < panel->dirtyCount; ++i) {
    const RECT& r = panel->dirty[i];
    if (w->imageDc) BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, w->imageDc, r.left, r.top, SRCCOPY);
  }
  panel->dirtyCount = 0;
  LeaveCriticalSection(&w->lock);
}

void ScopeReadout_Draw(ScopesWindow* w, ScopePanel* panel, HDC dc) {
  (void)w;
  // A negative x marks that the mouse has left.
  if (panel->lastCursor.x < 0) return;
  const ScopeRect& a = panel->inner;
  const POINT c = panel->lastCursor;
  ScopePanel_ReadoutText(panel, c, panel->readout, 32);
  HPEN pen = CreatePen(PS_SOLID, 1, kScopeCursor);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kScopeReadoutUiFont));
  const COLORREF oldColour = SetTextColor(dc, kScopeCursor);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const RECT area = AreaRect(a);
  HRGN clip = CreateRectRgnIndirect(&area);
  SelectClipRgn(dc, clip);
  panel->dirtyCount = 0;
  const int len = static_cast<int>(wcslen(panel->readout));
  SIZE text{};
  GetTextExtentPoint32W(dc, panel->readout, len, &text);
  HBRUSH box = CreateSolidBrush(kScopeReadoutBox);
  if (panel->kind == kScopeVectorscope) {
    const POINT centre{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
    const int radius = static_cast<int>(std::hypot(double(c.x - centre.x), double(c.y - centre.y)));
    Ellipse(dc, centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1);
    // One pixel wider than the circle on each side. The line from the centre to the cursor lies
    // inside it and needs no rectangle of its own.
    AddDirty(panel, RECT{centre.x - radius - 1, centre.y - radius - 1, centre.x + radius + 2, centre.y + radius + 2});
    MoveToEx(dc, centre.x, centre.y, nullptr);
    LineTo(dc, c.x, c.y);
    const int right = a.right - 5, top = a.top + 1;
    RECT back{right - text.cx - 5, a.top, a.right + 1, top + text.cy + 1};
    FillRect(dc, &back, box);
    TextOutW(dc, right - text.cx, top, panel->readout, len);
    AddDirty(panel, back);
  } else {
    RECT line;
    // The histogram is read along x, so its line is upright; waveform and parade are read along y
    // and get a level one.
    if (panel->kind == kScopeHistogramKind) {
      MoveToEx(dc, c.x, a.top, nullptr);
      LineTo(dc, c.x, a.bottom + 1);
      line = RECT{c.x, a.top, c.x + 1, a.bottom + 1};
    } else {
      MoveToEx(dc, a.left, c.y, nullptr);
      LineTo(dc, a.right + 1, c.y);
      line = RECT{a.left, c.y, a.right + 1, c.y + 1};
    }
    AddDirty(panel, line);
    const RECT& lb = panel->labelBox;
    const int mid = (lb.left + lb.right) / 2;
    const int left = std::max<int>(a.left, mid - text.cx / 2);
    RECT back{left - 5, lb.top - 2, left + text.cx + 5, lb.top + text.cy + 1};
    // Covers the graticule's whole label even if the read-out is shorter, so no part of the old
    // text shows beside it.
    UnionRect(&back, &back, &lb);
    IntersectRect(&back, &back, &area);
    FillRect(dc, &back, box);
    TextOutW(dc, left, lb.top, panel->readout, len);
    AddDirty(panel, back);
  }
  DeleteObject(box);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  // A pen must not be deleted while selected, so the old one goes back first.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void ScopeReadout_SelectMode(ScopesWindow* w, ScopePanel* panel, int32_t command) {
  if (!ScopePanel_SetMode(panel, command)) return;
  if (panel->flags & kPanelGraticule) {
    EnterCriticalSection(&w->lock);
    if (w->imageDc) {
      // Drawing comes before capturing, since it sets the plot rectangle that the overlay is taken
      // from. If the capture fails, the plot flag stays off until the next layout.
      ScopeGraticule_Draw(panel, w->imageDc, w->image, w->settings, true);
      if ((panel->flags & kPanelPlot) && FAILED(GraticuleOverlay_Capture(&panel->overlay, w->image, panel->plot)))
        panel->flags &= ~kPanelPlot;
    }
    LeaveCriticalSection(&w->lock);
    InvalidateRect(w->view, &panel->panel, FALSE);
  }
  if (w->window) PostMessageW(w->window, WM_APP + 0x5C, 0, 0);
}

// Needs a valid image context.
void ScopeReadout_DrawStatistics(ScopesWindow* w, ScopePanel* panel, int64_t pixelCount) {
  const ScopeChannel ch = Scope_HistogramChannel(panel->modeCommand);
  double mean = 0, sd = 0;
  Scope_HistogramStats(w->histogram.counts[ch], pixelCount, &mean, &sd);
  const ScopeRect& a = panel->inner;
  const ScopeRect& p = panel->plot;
  HDC dc = w->imageDc;
  ScopeTextContext text(dc);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Ends the text halfway between the plot's and the inner area's bottom, but starts at least 2
  // below the plot: with bottoms at 200 and 240 and a height of 13, top is max(207, 202), which is
  // 207.
  const int top = std::max<int>((a.bottom + p.bottom) / 2 - tm.tmHeight, p.bottom + 2);
  // The pixels are cleared directly in memory, so queued GDI drawing has to finish first or it
  // could land on top afterwards.
  GdiFlush();
  for (int y = top; y < top + tm.tmHeight && y <= a.bottom; ++y)
    std::memset(w->image.Pixel(p.left, y), 0, (p.Width() + 1) * 4);
  wchar_t meanText[48], sdText[48];
  swprintf(meanText, 48, L"Mean: %.2f", mean);
  swprintf(sdText, 48, L"Standard Deviation: %.2f", sd);
  const int middle = (p.left + p.right) / 2;
  RECT left{p.left, top, middle, top + tm.tmHeight};
  ExtTextOutW(dc, p.left, top, ETO_CLIPPED, &left, meanText, static_cast<UINT>(wcslen(meanText)), nullptr);
  SIZE e{};
  GetTextExtentPoint32W(dc, sdText, static_cast<int>(wcslen(sdText)), &e);
  // The long wording is measured first and gives way to the short one if it would run past the
  // plot's right side.
  if (middle + e.cx > p.right) swprintf(sdText, 48, L"Std Dev: %.2f", sd);
  RECT right{middle, top, p.right, top + tm.tmHeight};
  ExtTextOutW(dc, middle, top, ETO_CLIPPED, &right, sdText, static_cast<UINT>(wcslen(sdText)), nullptr);
  GdiFlush();
}
