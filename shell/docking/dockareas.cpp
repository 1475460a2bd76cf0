#include "shell/docking/dockareas.h"

#include <algorithm>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/programstate.h"

const wchar_t kDockAreaFrameClassName[] = L"Tavro.Class.DockAreaFrame";

namespace {

constexpr UINT kCollapseMessage = WM_APP + 0x1C0;
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kFrameExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
constexpr int kColumnMargin = 28;  // a new column keeps this far from either side of the target

DockArea* AreaOf(HWND container) { return reinterpret_cast<DockArea*>(GetWindowLongPtrW(container, GWLP_USERDATA)); }

void Collapse(DockArea* area) {
  if (!area || area->closing) return;
  if (area->docked.size() == 1) {
    // The last window floats where the area was, at its size.
    DockWindow* last = area->docked.front();
    RECT r{};
    GetWindowRect(area->container, &r);
    DockWindow_Float(last, r);
  }
  if (area->docked.empty()) DockAreas_Destroy(area);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DockArea* area = AreaOf(window);
  switch (message) {
    case WM_SIZE:
      if (area && area->window) {
        RECT client{};
        GetClientRect(window, &client);
        MoveWindow(area->window, 0, 0, client.right, client.bottom, TRUE);
      }
      return 0;
    case WM_MOVE:
      // The area's windows hear that it moved, as when the main area moves.
      if (area) DockArea_NotifyActive(area, kDockAreaMovedMessage, 0, lParam);
      break;
    case kCollapseMessage:
      Collapse(area);
      return 0;
    case WM_CLOSE:
      // Closing the area closes its windows one by one.
      if (area) {
        area->closing = true;
        while (!area->docked.empty()) {
          DockWindow* w = area->docked.back();
          DestroyWindow(w->window);
          if (!area->docked.empty() && area->docked.back() == w) area->docked.pop_back();
        }
        DockAreas_Destroy(area);
      }
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_MAXIMIZE) return 0;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterFrameClass() {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(g_appState.instance, kDockAreaFrameClassName, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = g_appState.instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kDockAreaFrameClassName;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

DockArea* DockAreas_Find(const DockManager* manager, int index) {
  if (!manager) return nullptr;
  if (index == 0) return manager->mainArea;
  if (index < kDockFirstAdditionalArea || index > kDockLastAdditionalArea) return nullptr;
  return manager->additional[index];
}

int DockAreas_FirstFreeIndex(const DockManager* manager) {
  if (!manager) return 0;
  for (int i = kDockFirstAdditionalArea; i <= kDockLastAdditionalArea; ++i) {
    if (!manager->additional[i]) return i;
  }
  return 0;
}

DockArea* DockAreas_Create(DockManager* manager, int index, const RECT& screen) {
  if (!manager || index < kDockFirstAdditionalArea || index > kDockLastAdditionalArea || manager->additional[index]) {
    return nullptr;
  }
  if (!RegisterFrameClass()) return nullptr;
  HWND container = CreateWindowExW(kFrameExStyle, kDockAreaFrameClassName, L"Tavro", kFrameStyle, screen.left,
                                   screen.top, std::max(1L, screen.right - screen.left),
                                   std::max(1L, screen.bottom - screen.top), manager->host, nullptr,
                                   g_appState.instance, nullptr);
  if (!container) return nullptr;
  RECT client{};
  GetClientRect(container, &client);
  DockArea* area = DockArea_Create(manager, container, client, index);
  if (!area) {
    DestroyWindow(container);
    return nullptr;
  }
  area->container = container;
  SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(area));
  manager->additional[index] = area;
  ShowWindow(container, SW_SHOWNOACTIVATE);
  return area;
}

void DockAreas_Destroy(DockArea* area) {
  if (!area || !area->container || !area->manager) return;
  DockManager* manager = area->manager;
  if (area->index >= kDockFirstAdditionalArea && area->index <= kDockLastAdditionalArea &&
      manager->additional[area->index] == area) {
    manager->additional[area->index] = nullptr;
  }
  HWND container = area->container;
  SetWindowLongPtrW(container, GWLP_USERDATA, 0);
  DockArea_Destroy(area);
  DestroyWindow(container);
}

void DockAreas_ScheduleCollapse(DockArea* area) {
  if (area && area->container && !area->closing) PostMessageW(area->container, kCollapseMessage, 0, 0);
}

bool DockAreas_Form(DockManager* manager, DockWindow* target, DockWindow* dropped, bool tab, int left) {
  if (!manager || !target || !dropped || target == dropped || DockWindow_IsDocked(target)) return false;
  const int index = DockAreas_FirstFreeIndex(manager);
  if (!index) return false;
  RECT targetRect{}, targetClient{};
  GetWindowRect(target->window, &targetRect);
  GetClientRect(target->window, &targetClient);
  DockArea* area = DockAreas_Create(manager, index, targetRect);
  if (!area) return false;
  RECT client{};
  GetClientRect(area->window, &client);
  InflateRect(&client, -1, -1);
  if (!DockWindow_SetState(target, DOCKF_ATTACHED, DockWordA(index, kDockWordColumnNamed),
                           DockWordB(client.left, 0, 0, true), &client) ||
      area->columns.empty()) {
    DockAreas_Destroy(area);
    return false;
  }
  const DockColumn& first = area->columns.front();
  if (tab) {
    const RECT slot = first.rect;
    DockWindow_SetState(dropped, DOCKF_ATTACHED, DockWordA(index, kDockWordColumnNamed | kDockWordTabbed),
                        DockWordB(first.rect.left, 0, 1, true), &slot);
  } else {
    const int width = client.right - client.left;
    const int at = client.left + std::clamp(left, kColumnMargin, std::max(kColumnMargin, width - kColumnMargin));
    const RECT slot{at, client.top, client.right, client.bottom};
    DockWindow_SetState(dropped, DOCKF_ATTACHED, DockWordA(index, kDockWordColumnNamed), DockWordB(at, 1, 0, true),
                        &slot);
  }
  return true;
}

void DockAreas_DestroyEmpty(DockManager* manager) {
  if (!manager) return;
  for (int i = kDockFirstAdditionalArea; i <= kDockLastAdditionalArea; ++i) {
    if (manager->additional[i] && manager->additional[i]->docked.empty()) DockAreas_Destroy(manager->additional[i]);
  }
}

void DockAreas_GrowForClientSize(DockArea* area, DockWindow* window, int width, int height) {
  if (!area || !area->container || !window || IsZoomed(area->container)) return;
  const int c = DockArea_FindColumnOfWindow(area, window);
  if (c < 0 || area->columns[c].active != window) return;
  if (!(window->flags & DOCKF_MAXIMIZED) && (area->columns.size() > 2 || c != 0)) return;
  RECT now{};
  GetClientRect(window->window, &now);
  const int dx = width - now.right, dy = height - now.bottom;
  if (dx == 0 && dy == 0) return;
  RECT frame{};
  GetWindowRect(area->container, &frame);
  SetWindowPos(area->container, nullptr, 0, 0, std::max(1L, frame.right - frame.left + dx),
               std::max(1L, frame.bottom - frame.top + dy), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
