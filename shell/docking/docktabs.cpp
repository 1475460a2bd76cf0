#include "shell/docking/docktabs.h"

#include <algorithm>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/programstate.h"
#include "skins/programelements.h"
#include "ui/dragdrop.h"

const wchar_t kDockTabsClassName[] = L"Tavro.Class.DockTabs";

namespace {

constexpr int kTabPadding = 7;
constexpr int kTabMaxWidth = 160;
constexpr int kTabMinWidth = 2;  // a tab in a crowded narrow column still takes a press
constexpr COLORREF kStripColour = RGB(0x40, 0x40, 0x40);
constexpr COLORREF kTabColour = RGB(0x5A, 0x5A, 0x5A);
constexpr COLORREF kActiveTabColour = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kTabTextColour = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kFlashTabColour = RGB(0xD0, 0x90, 0x30);
constexpr int kFlashCount = 6;  // a request to flash lights the tab up three times

DockArea* DockTabsAreaOf(HWND strip) { return reinterpret_cast<DockArea*>(GetWindowLongPtrW(strip, GWLP_USERDATA)); }

bool AnyFlashing(const DockColumn& column) {
  return std::any_of(column.windows.begin(), column.windows.end(), [](const DockWindow* w) { return w->tabFlashes != 0; });
}

int ColumnOfStrip(const DockArea* area, HWND strip) {
  for (size_t c = 0; c < area->columns.size(); ++c) {
    if (area->columns[c].tabs == strip) return static_cast<int>(c);
  }
  return -1;
}

void Paint(HWND window, HDC dc) {
  auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  RECT client{};
  GetClientRect(window, &client);
  if (!WSkyn_PaintProgramFill(window, dc, WSKYN_ID_DOCKTABS_BACKGROUND, client)) {
    HBRUSH strip = CreateSolidBrush(kStripColour);
    FillRect(dc, &client, strip);
    DeleteObject(strip);
  }
  const int c = area ? ColumnOfStrip(area, window) : -1;
  if (c < 0) return;
  const DockColumn& column = area->columns[c];
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTabTextColour);
  for (size_t t = 0; t < column.windows.size(); ++t) {
    RECT tab{};
    DockTabs_GetTabRect(area, c, static_cast<int>(t), &tab);
    const DockWindow* w = column.windows[t];
    const int32_t element = w->tabLit ? WSKYN_ID_DOCKTABS_FLASHING_TAB
                            : w == column.active ? WSKYN_ID_DOCKTABS_ACTIVE_TAB
                                                 : WSKYN_ID_DOCKTABS_TAB;
    if (!WSkyn_PaintProgramFill(window, dc, element, tab)) {
      HBRUSH fill = CreateSolidBrush(w->tabLit ? kFlashTabColour : w == column.active ? kActiveTabColour : kTabColour);
      FillRect(dc, &tab, fill);
      DeleteObject(fill);
    }
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (!WSkyn_DrawProgramText(dc, WSKYN_ID_DOCKTABS_TAB_TEXT, w->title, tab, format))
      DrawTextW(dc, w->title, -1, &tab, format);
  }
  SelectObject(dc, oldFont);
}

// The strip takes drags of any kind only to select the tab they hover over.
class TabHoverTarget : public CQzDropTarget {
 public:
  explicit TabHoverTarget(DockArea* area) : area_(area) {}
  int DragOver(int x, int y, CQzDropSource*) override {
    DockArea_OnDragOver(area_, hwnd, 0, POINT{x, y}, DOCKDRAG_HOVER);
    return kDropEffectNone;
  }
  void DragLeave(CQzDropSource*) override { DockArea_OnDragOver(area_, hwnd, 0, POINT{}, DOCKDRAG_LEAVE); }
  void DragCancel(CQzDropSource*) override { DockArea_OnDragOver(area_, hwnd, 0, POINT{}, DOCKDRAG_LEAVE); }

 private:
  DockArea* area_;
};

void SelectHovered(DockArea* area, HWND strip) {
  const int c = ColumnOfStrip(area, strip);
  if (c < 0) return;
  const int tab = DockTabs_HitTest(area, c, area->hoverPoint);
  if (tab >= 0) DockArea_SelectTab(area, area->columns[c].windows[tab], false);
}

// One step of every flashing tab of the strip's column.
void FlashStep(HWND strip) {
  DockArea* area = DockTabsAreaOf(strip);
  const int c = area ? ColumnOfStrip(area, strip) : -1;
  if (c < 0) {
    KillTimer(strip, kDockFlashTimer);
    return;
  }
  DockColumn& column = area->columns[c];
  for (DockWindow* w : column.windows) {
    if (w->tabFlashes == 0) continue;
    w->tabLit = !w->tabLit;
    if (w->tabFlashes > 0 && --w->tabFlashes == 0) w->tabLit = false;
  }
  DockTabs_SyncFlashTimer(column);
  InvalidateRect(strip, nullptr, FALSE);
}

// The tab held by the mouse follows it along the strip; leaving the strip
// upwards or downwards hands the press over to the window's own drag, which
// tears it off once it has gone far enough.
void TabDragMove(DockArea* area, HWND strip, POINT point) {
  DockWindow* held = area->tabPressed;
  const int c = ColumnOfStrip(area, strip);
  if (!held || c < 0) return;
  RECT client{};
  GetClientRect(strip, &client);
  const int slack = GetSystemMetrics(SM_CYDRAG);
  if (point.y < client.top - slack || point.y >= client.bottom + slack) {
    POINT press = area->tabPressPoint;
    ClientToScreen(strip, &press);
    area->tabPressed = nullptr;
    ReleaseCapture();
    DockWindow_BeginDrag(held, press);
    return;
  }
  std::vector<DockWindow*>& windows = area->columns[c].windows;
  const auto from = std::find(windows.begin(), windows.end(), held);
  if (from == windows.end()) return;
  RECT first{};
  if (!DockTabs_GetTabRect(area, c, 0, &first)) return;
  const int width = std::max(1, static_cast<int>(first.right - first.left) + 1);
  const int last = static_cast<int>(windows.size()) - 1;
  const int to = std::clamp(static_cast<int>(point.x) / width, 0, last);
  const int at = static_cast<int>(from - windows.begin());
  if (to == at) return;
  if (to < at) std::rotate(windows.begin() + to, from, from + 1);
  else std::rotate(from, from + 1, windows.begin() + to + 1);
  DockArea_Layout(area);  // renumbers the tabs and repaints the strip
}

LRESULT CALLBACK TabsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_SYSCOLORCHANGE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kDockHoverTimer) {
        auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (area && area->hoverStrip == window) DockArea_OnDragOver(area, window, 0, area->hoverPoint, DOCKDRAG_HOVER);
        return 0;
      }
      if (wParam == kDockFlashTimer) {
        FlashStep(window);
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (area && area->hoverStrip == window) area->hoverStrip = nullptr;
      if (area && area->hoverTarget) area->hoverTarget->Revoke(window, kDragKindGeneral);
      if (area && area->tabPressed && GetCapture() == window) area->tabPressed = nullptr;
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      Paint(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      const int c = area ? ColumnOfStrip(area, window) : -1;
      if (c < 0) return 0;
      POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const int tab = DockTabs_HitTest(area, c, point);
      if (tab < 0) return 0;
      DockWindow* target = area->columns[c].windows[tab];
      DockArea_SelectTab(area, target, false);
      area->tabPressed = target;
      area->tabPressPoint = point;
      SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE: {
      DockArea* area = DockTabsAreaOf(window);
      if (area && area->tabPressed && GetCapture() == window) {
        TabDragMove(area, window, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      DockArea* area = DockTabsAreaOf(window);
      if (area) area->tabPressed = nullptr;
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    }
    case WM_CAPTURECHANGED: {
      DockArea* area = DockTabsAreaOf(window);
      if (area && reinterpret_cast<HWND>(lParam) != window) area->tabPressed = nullptr;
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool DockTabs_Register(HINSTANCE instance) {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(instance, kDockTabsClassName, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = TabsProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kDockTabsClassName;
  return RegisterClassExW(&wc) != 0;
}

HWND DockTabs_Create(DockArea* area, const RECT& rect) {
  HWND strip = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kDockTabsClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                               rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, area->window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDockTabsControlId)), g_appState.instance,
                               area);
  if (!strip) return nullptr;
  // One target serves every strip of the area, so that a strip going away
  // during a drag leaves the drag nothing dangling.
  if (!area->hoverTarget) area->hoverTarget = new (std::nothrow) TabHoverTarget(area);
  if (area->hoverTarget) area->hoverTarget->Register(strip, kDragKindGeneral);  // without it: no hover selection
  return strip;
}

void DockTabs_FreeHoverTarget(DockArea* area) {
  if (!area) return;
  delete static_cast<TabHoverTarget*>(area->hoverTarget);
  area->hoverTarget = nullptr;
}

int DockArea_OnDragOver(DockArea* area, HWND strip, UINT, POINT client, int phase) {
  if (!area || !strip) return 1;
  switch (phase) {
    case DOCKDRAG_HOVER:
      if (area->hoverStrip != strip) {
        if (area->hoverStrip) KillTimer(area->hoverStrip, kDockHoverTimer);
        area->hoverStrip = strip;
        area->hoverStart = GetTickCount();
        SetTimer(strip, kDockHoverTimer, kDockHoverTimerMs, nullptr);
      }
      area->hoverPoint = client;
      if (GetTickCount() - area->hoverStart > kDockHoverSelectMs) SelectHovered(area, strip);
      return 0;
    case DOCKDRAG_LEAVE:
      if (area->hoverStrip) KillTimer(area->hoverStrip, kDockHoverTimer);
      area->hoverStrip = nullptr;
      return 0;
    default:
      // No tool window here takes drops of its own yet.
      if (area->hoverStrip) KillTimer(area->hoverStrip, kDockHoverTimer);
      area->hoverStrip = nullptr;
      return 1;
  }
}

int DockTabs_Height() {
  static int height = 0;
  if (height == 0) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    height = tm.tmHeight + kTabPadding;
  }
  return height;
}

bool DockTabs_GetTabRect(const DockArea* area, int column, int tab, RECT* out) {
  if (!area || column < 0 || column >= static_cast<int>(area->columns.size())) return false;
  const DockColumn& c = area->columns[column];
  const int n = static_cast<int>(c.windows.size());
  if (!c.tabs || tab < 0 || tab >= n) return false;
  const int width = std::min(kTabMaxWidth, std::max(kTabMinWidth, static_cast<int>(c.tabRect.right - c.tabRect.left) / n));
  *out = RECT{tab * width, 0, (tab + 1) * width - 1, c.tabRect.bottom - c.tabRect.top};
  return true;
}

int DockTabs_HitTest(const DockArea* area, int column, POINT client) {
  if (!area || column < 0 || column >= static_cast<int>(area->columns.size())) return -1;
  for (int t = 0; t < static_cast<int>(area->columns[column].windows.size()); ++t) {
    RECT tab{};
    if (DockTabs_GetTabRect(area, column, t, &tab) && PtInRect(&tab, client)) return t;
  }
  return -1;
}

void DockTabs_SyncFlashTimer(const DockColumn& column) {
  if (!column.tabs) return;
  if (AnyFlashing(column)) SetTimer(column.tabs, kDockFlashTimer, kDockFlashTimerMs, nullptr);
  else KillTimer(column.tabs, kDockFlashTimer);
}

HRESULT DockArea_GetWindowInfo(DockArea* area, int kind, int request, RECT* out) {
  if (!area) return E_INVALIDARG;
  int c = -1;
  DockWindow* found = nullptr;
  for (size_t i = 0; i < area->columns.size() && !found; ++i) {
    for (DockWindow* w : area->columns[i].windows) {
      if (w->kind == kind) {
        found = w;
        c = static_cast<int>(i);
        break;
      }
    }
  }
  if (!found) return kDockKindNotInArea;
  DockColumn& column = area->columns[c];
  switch (request) {
    case DOCKINFO_COLUMN_RECT:
      if (!out) return E_POINTER;
      *out = column.rect;
      MapWindowPoints(area->window, nullptr, reinterpret_cast<POINT*>(out), 2);
      return S_OK;
    case DOCKINFO_FLASH:
    case DOCKINFO_FLASH_UNTIL_STOPPED:
      found->tabFlashes = request == DOCKINFO_FLASH ? kFlashCount : -1;
      break;
    case DOCKINFO_STOP_FLASHING:
      found->tabFlashes = 0;
      found->tabLit = false;
      break;
    default:
      return E_INVALIDARG;
  }
  DockTabs_SyncFlashTimer(column);
  if (column.tabs) InvalidateRect(column.tabs, nullptr, FALSE);
  return S_OK;
}
