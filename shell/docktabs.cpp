#include "shell/docktabs.h"

#include <algorithm>

#include "shell/dockarea.h"
#include "shell/dockwindow.h"
#include "shell/programstate.h"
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
  HBRUSH strip = CreateSolidBrush(kStripColour);
  FillRect(dc, &client, strip);
  DeleteObject(strip);
  const int c = area ? ColumnOfStrip(area, window) : -1;
  if (c < 0) return;
  const DockColumn& column = area->columns[c];
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTabTextColour);
  for (size_t t = 0; t < column.windows.size(); ++t) {
    RECT tab{};
    DockTabs_GetTabRect(area, c, static_cast<int>(t), &tab);
    HBRUSH fill = CreateSolidBrush(column.windows[t] == column.active ? kActiveTabColour : kTabColour);
    FillRect(dc, &tab, fill);
    DeleteObject(fill);
    DrawTextW(dc, column.windows[t]->title, -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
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

LRESULT CALLBACK TabsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kDockHoverTimer) {
        auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (area && area->hoverStrip == window) DockArea_OnDragOver(area, window, 0, area->hoverPoint, DOCKDRAG_HOVER);
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (area && area->hoverStrip == window) area->hoverStrip = nullptr;
      if (area && area->hoverTarget) area->hoverTarget->Revoke(window, kDragKindGeneral);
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
      ClientToScreen(window, &point);
      DockWindow_BeginDrag(target, point);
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
