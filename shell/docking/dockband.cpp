#include "shell/docking/dockband.h"

#include <algorithm>

#include "shell/docking/dockarea.h"
#include "skins/skinbitmaps.h"
#include "ui/skinlook.h"

namespace {

constexpr int kBandTop = 2;            // the band's first row starts 2 pixels down
constexpr int kGripLineGap = 4;
constexpr int kMinBandClient = 4;

void RelayoutHost(DockManager* manager) {
  if (!manager || !manager->host) return;
  RECT client{};
  GetClientRect(manager->host, &client);
  SendMessageW(manager->host, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  InvalidateRect(manager->host, nullptr, TRUE);
}

}  // namespace

bool DockBand_Holds(const DockWindow* w) {
  return w && (w->flags & kDockStateDocked) == kDockStateDocked && (w->flags & DOCKF_TOOLBAR_STYLE) &&
         DockWordA_Area(w->dockA) == kDockBandAreaIndex && !(w->dockA & kDockWordColumnNamed) && !w->area;
}

std::vector<DockWindow*> DockBand_Windows(const DockManager* manager) {
  std::vector<DockWindow*> band;
  if (!manager) return band;
  for (DockWindow* w : manager->windows)
    if (DockBand_Holds(w)) band.push_back(w);
  return band;
}

bool DockBand_Attach(DockWindow* w) {
  if (!w || !w->window || !(w->flags & DOCKF_TOOLBAR_STYLE) || !w->manager || !w->manager->host) return false;
  // The band's order is the order of joining: the window goes to the end of the list.
  auto& all = w->manager->windows;
  all.erase(std::remove(all.begin(), all.end(), w), all.end());
  all.push_back(w);
  w->dockA = DockWordA(kDockBandAreaIndex, 0);
  w->dockB = 0;
  w->flags |= DOCKF_ALLOWED;  // a toolbar-style window always may dock
  RelayoutHost(w->manager);
  return true;
}

void DockBand_Detached(DockManager* manager) { RelayoutHost(manager); }

bool DockBand_TopTakes(HWND frame, const RECT& moving) {
  if (!frame) return false;
  POINT top{0, 0};
  ClientToScreen(frame, &top);
  RECT client{};
  GetClientRect(frame, &client);
  MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const bool overFrame = moving.left < client.right && moving.right > client.left;
  return overFrame && moving.top >= top.y - kDockBandSnapAbove && moving.top <= top.y + kDockBandSnapBelow;
}

bool DockBand_TakesDrag(const DockWindow* w, const RECT& moving) {
  if (!w || !(w->flags & DOCKF_TOOLBAR_STYLE) || !(w->flags & DOCKF_ALLOWED) || !w->manager) return false;
  return DockBand_TopTakes(w->manager->host, moving);
}

int DockBand_Layout(DockManager* manager, int left, int rowHeight) {
  const std::vector<DockWindow*> band = DockBand_Windows(manager);
  if (band.empty() || !manager->host) return rowHeight ? kBandTop + rowHeight : 0;
  RECT client{};
  GetClientRect(manager->host, &client);
  if (client.right < kMinBandClient || client.bottom < kMinBandClient) return rowHeight ? kBandTop + rowHeight : 0;
  // Every band window is toolbar-style, so all of them continue the row at their own widths.
  int x = left;
  for (DockWindow* w : band) {
    RECT r{};
    GetWindowRect(w->window, &r);
    const int width = std::max(1L, r.right - r.left);
    if (!rowHeight) rowHeight = std::max(1L, r.bottom - r.top);
    SetWindowPos(w->window, nullptr, x, kBandTop, width, rowHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    x += width;
  }
  return kBandTop + rowHeight;
}

void DockBand_CalcSize(RECT* r) {
  r->left += kDockBandGripWidth;
  r->top += kDockBandBorder;
  r->right -= kDockBandBorder;
  r->bottom -= kDockBandBorder;
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

void DockBand_PaintFrame(DockWindow* w) {
  HDC dc = GetWindowDC(w->window);
  if (!dc) return;
  RECT box{};
  GetWindowRect(w->window, &box);
  OffsetRect(&box, -box.left, -box.top);
  HBRUSH face = Skin_GetBackgroundBrush(&g_skinBitmaps);
  const RECT parts[] = {{0, 0, kDockBandGripWidth, box.bottom},
                        {0, 0, box.right, kDockBandBorder},
                        {box.right - kDockBandBorder, 0, box.right, box.bottom},
                        {0, box.bottom - kDockBandBorder, box.right, box.bottom}};
  for (const RECT& part : parts) FillRect(dc, &part, face);
  // The grip: raised vertical lines down the strip, as toolbars show them.
  for (int x = 5; x + 2 <= kDockBandGripWidth - 4; x += kGripLineGap) {
    RECT line{x, kDockBandBorder + 2, x + 2, box.bottom - kDockBandBorder - 2};
    DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
  }
  ReleaseDC(w->window, dc);
}
