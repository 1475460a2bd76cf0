#include "shell/docking/dockarea.h"

#include <algorithm>

#include "shell/docking/dockareas.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docktabs.h"
#include "shell/app/programstate.h"
#include "ui/skinlook.h"

const wchar_t kDockAreaClassName[] = L"Tavro.Class.DockArea";

namespace {

constexpr int kClientInset = 1;
constexpr COLORREF kAreaBackground = RGB(0x50, 0x50, 0x50);
constexpr COLORREF kSplitterColour = RGB(0x70, 0x70, 0x70);
constexpr COLORREF kEmptyAreaColour = RGB(0x38, 0x38, 0x38);

RECT InsetClient(const DockArea* area) {
  RECT client{};
  GetClientRect(area->window, &client);
  InflateRect(&client, -kClientInset, -kClientInset);
  return client;
}

DockColumn NewColumn(const RECT& rect) {
  DockColumn column{};
  column.rect = rect;
  column.saved = rect;
  column.minWidth = kDockColumnMinWidth;
  return column;
}

void DestroyTabs(DockColumn& column) {
  if (column.tabs) DestroyWindow(column.tabs);
  column.tabs = nullptr;
}

void AddTab(DockArea* area, int index, DockWindow* window) {
  DockColumn& column = area->columns[index];
  column.windows.push_back(window);
  if (!column.active) column.active = window;
  else {
    ShowWindow(column.active->window, SW_HIDE);
    column.active = window;
  }
}

int MaximizedColumn(const DockArea* area) {
  for (size_t c = 0; c < area->columns.size(); ++c) {
    const DockWindow* active = area->columns[c].active;
    if (active && (active->flags & DOCKF_MAXIMIZED)) return static_cast<int>(c);
  }
  return -1;
}

void PaintArea(DockArea* area, HDC dc) {
  RECT client{};
  GetClientRect(area->window, &client);
  HBRUSH background = CreateSolidBrush(area->columns.empty() ? kEmptyAreaColour : kAreaBackground);
  FillRect(dc, &client, background);
  DeleteObject(background);
  HBRUSH splitter = CreateSolidBrush(kSplitterColour);
  for (size_t c = 0; c + 1 < area->columns.size(); ++c) {
    RECT strip{};
    if (SUCCEEDED(DockArea_GetSplitterRect(area, static_cast<int>(c), &strip))) FillRect(dc, &strip, splitter);
  }
  DeleteObject(splitter);
}

void BeginSplitterDrag(DockArea* area) {
  for (DockWindow* w : area->docked) w->flags &= ~DOCKF_MAXIMIZED;
  for (DockColumn& column : area->columns) column.saved = column.rect;
  area->splitState = 2;  // the windows hear of their places at the release
  DockArea_Layout(area);
  const int i = area->splitColumn;
  const DockColumn& left = area->columns[i - 1];
  const DockColumn& right = area->columns[i];
  area->splitLeftAtPress = right.rect.left;
  area->splitMin = std::min(static_cast<int>(left.rect.left) + left.minWidth + kDockSplitterWidth, static_cast<int>(right.rect.right));
  area->splitMax = std::max(static_cast<int>(right.rect.right) - right.minWidth, area->splitMin);
  area->splitState = 2;
}

void MoveSplitter(DockArea* area, int x) {
  int edge = std::clamp(static_cast<int>(x + area->splitLeftAtPress - area->splitPress.x), area->splitMin, area->splitMax);
  DockColumn& column = area->columns[area->splitColumn];
  if (edge == column.saved.left) return;
  column.rect.left = edge;
  column.saved.left = edge;
  DockArea_Layout(area);
  InvalidateRect(area->window, nullptr, TRUE);
}

LRESULT OnAreaMouse(DockArea* area, UINT message, LPARAM lParam) {
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN: {
      int splitter = DockArea_HitSplitter(area, point.x);
      if (splitter < 1) return 0;
      area->splitState = 1;
      area->splitColumn = splitter;
      area->splitPress = point;
      SetCapture(area->window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (area->splitState == 1) {
        const int dx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, dy = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
        if (std::abs(point.x - area->splitPress.x) <= dx && std::abs(point.y - area->splitPress.y) <= dy) return 0;
        BeginSplitterDrag(area);
      }
      if (area->splitState == 2) MoveSplitter(area, point.x);
      return 0;
    case WM_LBUTTONUP:
      if (area->splitState != 0) {
        const bool dragged = area->splitState == 2;
        area->splitState = 0;
        if (GetCapture() == area->window) ReleaseCapture();
        if (dragged) DockArea_NotifyAll(area, kDockPlacementChangedMessage, 0, 0);
      }
      return 0;
  }
  return 0;
}

LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* area = reinterpret_cast<DockArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      area = static_cast<DockArea*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      area->window = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(area));
      break;
    case WM_SIZE:
      if (area) DockArea_Layout(area);
      return 0;
    case WM_MOVE:
      if (area) DockArea_NotifyActive(area, kDockAreaMovedMessage, 0, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (area) PaintArea(area, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (area && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        SetCursor(LoadCursorW(nullptr, DockArea_HitSplitter(area, p.x) >= 1 ? IDC_SIZEWE : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (area && area->splitState == 2 && message == WM_CANCELMODE) {
        area->columns[area->splitColumn].rect.left = area->splitLeftAtPress;
        area->columns[area->splitColumn].saved.left = area->splitLeftAtPress;
        area->splitState = 0;
        DockArea_Layout(area);  // tells every window
      }
      if (area && (message == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != window)) area->splitState = 0;
      break;
    case WM_CTLCOLORSTATIC:
      // Notes and labels of the area in the skin's face colours.
      SetTextColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(QZSKINCOLOR_FACE));
      return reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_FACE));
    case WM_SYSCOLORCHANGE:
      if (area) {
        for (const DockColumn& column : area->columns) {
          if (column.tabs) SendMessageW(column.tabs, message, wParam, lParam);
        }
      }
      return 0;
    case kDockFitToContentMessage:
      if (area) {
        // The window the user works with in this area, else the first column's.
        DockWindow* target = nullptr;
        for (DockWindow* w : area->docked) {
          if (area->manager && w->kind == area->manager->selectedKind) target = w;
        }
        if (!target && !area->columns.empty()) target = area->columns.front().active;
        if (target && target->window) return SendMessageW(target->window, message, wParam, lParam);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (area) return OnAreaMouse(area, message, lParam);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterAreaClass() {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(g_appState.instance, kDockAreaClassName, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = AreaProc;
  wc.hInstance = g_appState.instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kDockAreaClassName;
  return RegisterClassExW(&wc) != 0 && DockTabs_Register(g_appState.instance);
}

}  // namespace

DockArea* DockArea_Create(DockManager* manager, HWND parent, const RECT& rect, int index) {
  if (!manager || !parent || !RegisterAreaClass()) return nullptr;
  auto* area = new (std::nothrow) DockArea{};
  if (!area) return nullptr;
  area->manager = manager;
  area->index = index;
  HWND window = CreateWindowExW(0, kDockAreaClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                g_appState.instance, area);
  if (!window) {
    delete area;
    return nullptr;
  }
  return area;
}

void DockArea_Destroy(DockArea* area) {
  if (!area) return;
  for (DockColumn& column : area->columns) DestroyTabs(column);
  if (area->window) {
    SetWindowLongPtrW(area->window, GWLP_USERDATA, 0);
    DestroyWindow(area->window);
  }
  DockTabs_FreeHoverTarget(area);
  delete area;
}

void DockArea_AddWindow(DockArea* area, const RECT& drop, DockWindow* window) {
  window->area = area;
  if (std::find(area->docked.begin(), area->docked.end(), window) == area->docked.end()) area->docked.push_back(window);
  const int named = DockWordB_Column(window->dockB);
  if ((window->dockA & kDockWordColumnNamed) && (window->dockA & kDockWordTabbed) && named < static_cast<int>(area->columns.size())) {
    AddTab(area, named, window);
    DockArea_Layout(area);
    return;
  }
  const int rememberedLeft = DockWordB_Left(window->dockB);
  const int dropWidth = drop.right - drop.left;
  for (size_t c = 0; c < area->columns.size(); ++c) {
    DockColumn& column = area->columns[c];
    if (column.rect.right <= drop.left) continue;
    if (column.windows.empty()) {
      AddTab(area, static_cast<int>(c), window);
    } else if (column.rect.left == rememberedLeft) {
      AddTab(area, static_cast<int>(c), window);
    } else {
      int edge = (rememberedLeft > column.rect.left && rememberedLeft < column.rect.right) ? rememberedLeft
                                                                                           : column.rect.right - dropWidth;
      edge = std::clamp(edge, static_cast<int>(column.rect.left) + column.minWidth + kDockSplitterWidth,
                        std::max(static_cast<int>(column.rect.right) - kDockColumnMinWidth,
                                 static_cast<int>(column.rect.left) + column.minWidth + kDockSplitterWidth));
      RECT rest{edge, column.rect.top, column.rect.right, column.rect.bottom};
      column.rect.right = edge - kDockSplitterWidth;
      column.saved.right = column.rect.right;
      area->columns.insert(area->columns.begin() + static_cast<long>(c) + 1, NewColumn(rest));
      AddTab(area, static_cast<int>(c) + 1, window);
    }
    DockArea_Layout(area);
    return;
  }
  RECT client = InsetClient(area);
  RECT last = drop;
  last.top = client.top;
  last.bottom = client.bottom;
  last.right = client.right;
  if (!area->columns.empty()) last.left = std::max(last.left, area->columns.back().rect.left + kDockColumnMinWidth + kDockSplitterWidth);
  else last.left = client.left;
  area->columns.push_back(NewColumn(last));
  AddTab(area, static_cast<int>(area->columns.size()) - 1, window);
  DockArea_Layout(area);
}

void DockArea_Detach(DockWindow* window) {
  DockArea* area = window->area;
  if (!area) return;
  window->area = nullptr;
  window->flags &= ~DOCKF_MAXIMIZED;
  window->tabFlashes = 0;
  window->tabLit = false;
  if (area->tabPressed == window) area->tabPressed = nullptr;
  area->docked.erase(std::remove(area->docked.begin(), area->docked.end(), window), area->docked.end());
  const int c = DockArea_FindColumnOfWindow(area, window);
  if (c < 0) return;
  DockColumn& column = area->columns[c];
  column.windows.erase(std::remove(column.windows.begin(), column.windows.end(), window), column.windows.end());
  if (column.active == window) column.active = column.windows.empty() ? nullptr : column.windows.front();
  if (column.windows.empty()) {
    // The neighbour on the left (or, for the first column, on the right) takes the space.
    DestroyTabs(column);
    const RECT gone = column.rect;
    area->columns.erase(area->columns.begin() + c);
    if (c < static_cast<int>(area->columns.size())) {
      area->columns[c].rect.left = c == 0 ? gone.left : area->columns[c].rect.left;
      area->columns[c].saved.left = area->columns[c].rect.left;
    }
  }
  if (!area->closing) DockArea_Layout(area);
  if (area->container && area->docked.size() <= 1) DockAreas_ScheduleCollapse(area);
}

void DockArea_Layout(DockArea* area) {
  if (!area || !area->window) return;
  const RECT client = InsetClient(area);
  const int maximized = MaximizedColumn(area);
  const int count = static_cast<int>(area->columns.size());
  int tail = 0;  // widths the columns after the maximised one keep
  const int tabHeight = DockTabs_Height();
  HDWP batch = BeginDeferWindowPos(static_cast<int>(area->docked.size()) + count);
  int x = client.left;
  for (int i = 0; i < count; ++i) {
    DockColumn& column = area->columns[i];
    RECT r{x, client.top, client.right, client.bottom};
    if (i + 1 < count) {
      if (maximized < 0) {
        r.right = std::min(static_cast<int>(area->columns[i + 1].saved.left), static_cast<int>(client.right) - column.minWidth) - kDockSplitterWidth;
      } else if (i != maximized) {
        r.right = x + column.minWidth;
      } else {
        tail = 0;
        for (int j = i + 1; j < count; ++j) tail += area->columns[j].minWidth + kDockSplitterWidth;
        r.right = client.right - tail;
      }
      r.right = std::clamp(static_cast<int>(r.right), x + column.minWidth, std::max(x + column.minWidth, static_cast<int>(client.right)));
    }
    column.rect = r;
    if (maximized < 0) column.saved = r;
    RECT content = r;
    const bool tabbed = column.windows.size() > 1;
    if (tabbed) {
      column.tabRect = r;
      if (area->manager && area->manager->tabsAtTop) {
        column.tabRect.bottom = r.top + tabHeight;
        content.top = column.tabRect.bottom;
      } else {
        column.tabRect.top = r.bottom - tabHeight;
        content.bottom = column.tabRect.top;
      }
      if (!column.tabs) column.tabs = DockTabs_Create(area, column.tabRect);
      else MoveWindow(column.tabs, column.tabRect.left, column.tabRect.top, column.tabRect.right - column.tabRect.left,
                      column.tabRect.bottom - column.tabRect.top, TRUE);
      if (column.tabs) {
        DockTabs_SyncFlashTimer(column);
        InvalidateRect(column.tabs, nullptr, TRUE);
      }
    } else {
      column.tabRect = RECT{};
      DestroyTabs(column);
    }
    for (size_t t = 0; t < column.windows.size(); ++t) {
      DockWindow* w = column.windows[t];
      const bool active = w == column.active;
      w->dockB = DockWordB(r.left, i, static_cast<int>(t), active);
      w->dockA = (w->dockA & ~kDockWordTabbed) | kDockWordColumnNamed | (tabbed ? kDockWordTabbed : 0);
      UINT show = active ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
      if (batch) batch = DeferWindowPos(batch, w->window, nullptr, content.left, content.top, content.right - content.left,
                                        content.bottom - content.top, SWP_NOZORDER | SWP_NOACTIVATE | show);
    }
    x = r.right + kDockSplitterWidth;
  }
  if (batch) EndDeferWindowPos(batch);
  // While a splitter is dragged the windows hear of their place once, at the release.
  if (area->splitState != 2) DockArea_NotifyAll(area, kDockPlacementChangedMessage, 0, 0);
  InvalidateRect(area->window, nullptr, TRUE);
}

void DockArea_ToggleMaximize(DockArea* area, DockWindow* window) {
  if (!area || DockArea_FindColumnOfWindow(area, window) < 0) return;
  if (window->flags & DOCKF_MAXIMIZED) {
    window->flags &= ~DOCKF_MAXIMIZED;
  } else {
    for (DockWindow* w : area->docked) w->flags &= ~DOCKF_MAXIMIZED;
    for (DockColumn& column : area->columns) column.saved = column.rect;
    window->flags |= DOCKF_MAXIMIZED;
    const int c = DockArea_FindColumnOfWindow(area, window);
    if (area->columns[c].active != window) DockArea_SelectTab(area, window, false);
  }
  DockArea_Layout(area);
}

void DockArea_SelectTab(DockArea* area, DockWindow* window, bool focus) {
  const int c = DockArea_FindColumnOfWindow(area, window);
  if (c < 0) return;
  DockColumn& column = area->columns[c];
  if (column.active != window) {
    if (column.active) column.active->flags &= ~DOCKF_MAXIMIZED;
    column.active = window;
    DockArea_Layout(area);
    DockManager_SelectKind(area->manager, window->kind);
  }
  if (focus) SetFocus(window->window);
}

int DockArea_FindColumnAt(const DockArea* area, int x) {
  for (size_t c = 0; c < area->columns.size(); ++c) {
    if (area->columns[c].rect.right > x) return static_cast<int>(c);
  }
  return -1;
}

int DockArea_FindColumnOfWindow(const DockArea* area, const DockWindow* window) {
  if (!area) return -1;
  for (size_t c = 0; c < area->columns.size(); ++c) {
    const auto& ws = area->columns[c].windows;
    if (std::find(ws.begin(), ws.end(), window) != ws.end()) return static_cast<int>(c);
  }
  return -1;
}

HRESULT DockArea_GetSplitterRect(const DockArea* area, int n, RECT* out) {
  if (!area || !out || n < 0 || n + 1 >= static_cast<int>(area->columns.size())) return E_INVALIDARG;
  const DockColumn& left = area->columns[n];
  *out = RECT{left.rect.right, left.rect.top - 2, left.rect.right + kDockSplitterWidth, left.rect.bottom + 2};
  return S_OK;
}

int DockArea_HitSplitter(const DockArea* area, int x) {
  for (size_t i = 1; i < area->columns.size(); ++i) {
    if (x >= area->columns[i - 1].rect.right - 1 && x <= area->columns[i].rect.left + 1) return static_cast<int>(i);
  }
  return -1;
}

namespace {

void Notify(DockArea* area, UINT message, WPARAM wParam, LPARAM lParam, bool activeOnly) {
  if (!area) return;
  // A copy: a window may change the columns while it is told.
  std::vector<HWND> targets;
  for (const DockColumn& column : area->columns) {
    if (activeOnly || column.windows.size() < 2) {
      if (column.active && column.active->window) targets.push_back(column.active->window);
      continue;
    }
    for (const DockWindow* w : column.windows) {
      if (w->window) targets.push_back(w->window);
    }
  }
  for (HWND target : targets) {
    if (IsWindow(target)) SendMessageW(target, message, wParam, lParam);
  }
}

}  // namespace

void DockArea_NotifyActive(DockArea* area, UINT message, WPARAM wParam, LPARAM lParam) {
  Notify(area, message, wParam, lParam, true);
}

void DockArea_NotifyAll(DockArea* area, UINT message, WPARAM wParam, LPARAM lParam) {
  Notify(area, message, wParam, lParam, false);
}
