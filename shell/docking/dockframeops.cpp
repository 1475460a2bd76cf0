#include "shell/docking/dockframeops.h"

#include <algorithm>

#include "shell/app/shellprefs.h"
#include "kernel/base/qzmetric.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"

namespace {

constexpr int kSplitterSlack = 2;
constexpr int kMinTrackWidth = 16;
constexpr int kMinTrackHeight = 26;

DockWindow* DockedOwnerOf(const DockManager* manager, HWND window) {
  if (!manager || !window) return nullptr;
  for (DockWindow* w : manager->windows) {
    if (DockWindow_IsDocked(w) && (w->window == window || IsChild(w->window, window))) return w;
  }
  return nullptr;
}

}  // namespace

void Frame_SetDockMinimized(FrameContext* context, bool minimized) {
  if (!context || context->closing || context->layoutValues.dockMinimized == minimized) return;
  context->layoutValues.dockMinimized = minimized;
  FrameDocks_Layout(context);
  InvalidateRect(context->frame, nullptr, TRUE);
  UpdateWindow(context->frame);
  if (minimized && DockedOwnerOf(context->docks, GetFocus()) && context->mainPane) SetFocus(context->mainPane);
}

HRESULT Frame_GetDockSplitterRect(RECT* out) {
  FrameContext* context = Frame_GetContext();
  if (!out) return E_POINTER;
  if (!context || !context->frame) return kFrameMissing;
  RECT client{};
  GetClientRect(context->frame, &client);
  const int split = context->layoutValues.dockAtTop ? context->layout.upperSplit : context->layout.lowerSplit;
  *out = RECT{0, split - kSplitterSlack, client.right, split + kSplitterSlack};
  return S_OK;
}

void DockWindow_Activate(DockWindow* w) {
  if (!w || !w->window) return;
  if (!DockWindow_IsDocked(w)) {
    // A floating window comes to the top, in front of the frame that owns it.
    if (!(w->flags & DOCKF_ATTACHED)) {
      SetWindowPos(w->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      SetForegroundWindow(w->window);
    }
    SetFocus(w->window);
    DockManager_SelectKind(w->manager, w->kind);
    return;
  }
  FrameContext* context = Frame_GetContext();
  if (context && w->manager && w->area == w->manager->mainArea) Frame_SetDockMinimized(context, false);
  DockArea_SelectTab(w->area, w, true);
  DockManager_SelectKind(w->manager, w->kind);
}

bool Frame_IsKindFloating(const DockManager* manager, int kind) {
  if (kind < 0 || kind > kDockLastToolKind) return false;
  const DockWindow* w = DockManager_FindKind(manager, kind);
  return w && (w->flags & DOCKF_STATE_MASK) == DOCKF_ALLOWED;
}

bool Frame_IsKindInMainDockArea(const FrameContext* context, int kind) {
  if (!context || !context->docks || !context->docks->mainArea) return false;
  for (const DockColumn& column : context->docks->mainArea->columns) {
    for (const DockWindow* w : column.windows) {
      if (w->kind == kind) return true;
    }
  }
  return false;
}

void Frame_EnableFloatingWindows(FrameContext* context, BOOL enable) {
  if (!context || !context->docks) return;
  for (DockWindow* w : context->docks->windows) {
    if (!(w->flags & DOCKF_ATTACHED) && w->window) EnableWindow(w->window, enable);
  }
}

DockPlacementRecord DockWindow_CapturePlacement(const DockWindow* w) {
  if (!w || !w->window) return DockPlacementRecord{};
  WINDOWPLACEMENT placement{sizeof(placement)};
  GetWindowPlacement(w->window, &placement);
  const RECT& r = placement.rcNormalPosition;
  return DockPlacementRecord{0,
                             w->flags,
                             w->dockA,
                             w->dockB,
                             static_cast<int32_t>(w->floatRect.right - w->floatRect.left),
                             static_cast<int32_t>(w->floatRect.bottom - w->floatRect.top),
                             static_cast<int32_t>(r.left),
                             static_cast<int32_t>(r.top),
                             static_cast<int32_t>(r.right),
                             static_cast<int32_t>(r.bottom)};
}

HRESULT DockWindow_SavePlacement(const DockWindow* w, int metric) {
  if (!w || !w->window) return E_INVALIDARG;
  if (!g_appState.applicationKey) return kFrameMissing;
  const DockPlacementRecord record = DockWindow_CapturePlacement(w);
  return QzSetMetricBinary(g_appState.applicationKey, metric, &record, sizeof(record));
}

HRESULT DockWindow_LoadPlacement(DockWindow* w, int metric, RECT* rect) {
  if (!w || !g_appState.applicationKey) return S_FALSE;
  DockPlacementRecord record{};
  uint8_t bytes[sizeof(record) + 1];
  DWORD size = sizeof(bytes);
  if (FAILED(QzGetMetricBinary(g_appState.applicationKey, metric, bytes, &size)) || size != sizeof(record)) return S_FALSE;
  std::copy(bytes, bytes + sizeof(record), reinterpret_cast<uint8_t*>(&record));
  DockWindow_ApplyPlacement(w, record, rect);
  return S_OK;
}

void DockWindow_ApplyPlacement(DockWindow* w, const DockPlacementRecord& record, RECT* rect) {
  if (!w) return;
  const int width = std::max(1, record.floatWidth), height = std::max(1, record.floatHeight);
  w->floatRect = RECT{record.left, record.top, record.left + width, record.top + height};
  if (rect) *rect = RECT{record.left, record.top, record.right, record.bottom};
  if ((w->flags & DOCKF_TOOLBAR_CAPABLE) && ((w->flags ^ record.flags) & DOCKF_TOOLBAR_STYLE)) {
    w->flags ^= DOCKF_TOOLBAR_STYLE;
  }
  // The state changes through the dock operations, so that the window stays
  // where its flags say: docked into the stored column, attached to the
  // frame, or floating.
  const bool wantDocked = (record.flags & kDockStateDocked) == kDockStateDocked;
  const bool wantAttached = (record.flags & DOCKF_STATE_MASK) == DOCKF_ATTACHED && !(w->flags & DOCKF_TOOLBAR_STYLE);
  if (wantDocked && !DockWindow_IsDocked(w)) {
    const int left = DockWordB_Left(record.dockB);
    const RECT drop{left, 1, left + width, 1 + height};
    DockWindow_DockAt(w, record.dockA & ~kDockWordTabbed, record.dockB, &drop);
  } else if (wantAttached) {
    // Attached to the frame at the stored rectangle (the frame's client coordinates).
    w->dockA = record.dockA;
    w->dockB = record.dockB;
    DockWindow_AttachToFrame(w, RECT{record.left, record.top, record.right, record.bottom});
  } else if (!wantDocked) {
    if (DockWindow_IsDocked(w)) DockWindow_Float(w, w->floatRect);
    if (DockWindow_IsAttachedToFrame(w)) DockWindow_SetState(w, DOCKF_ATTACHED, w->dockA, w->dockB, nullptr);
    SetWindowPos(w->window, nullptr, record.left, record.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    w->flags = (w->flags & ~DOCKF_ALLOWED) | (record.flags & DOCKF_ALLOWED);
    w->dockA = record.dockA;
    w->dockB = record.dockB;
  }
}

bool Frame_IsLargeEnough() {
  HWND frame = Frame_GetWindow();
  RECT r{};
  if (!frame || !GetWindowRect(frame, &r)) return false;
  return r.right - r.left >= g_shellPrefs.minUsableWidth && r.bottom - r.top >= g_shellPrefs.minUsableHeight;
}

void DockWindow_LimitTrackSize(const DockWindow* w, MINMAXINFO* info) {
  if (!w || !info || DockWindow_IsDocked(w)) return;
  HWND frame = w->manager && w->manager->host ? w->manager->host : w->window;
  MONITORINFO monitor{sizeof(monitor)};
  if (GetMonitorInfoW(MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const LONG width = monitor.rcWork.right - monitor.rcWork.left;
    const LONG height = monitor.rcWork.bottom - monitor.rcWork.top;
    info->ptMaxTrackSize.x = std::min(info->ptMaxTrackSize.x, width);
    info->ptMaxTrackSize.y = std::min(info->ptMaxTrackSize.y, height);
    info->ptMaxSize.x = std::min(info->ptMaxSize.x, width);
    info->ptMaxSize.y = std::min(info->ptMaxSize.y, height);
  }
  info->ptMinTrackSize.x = std::max(info->ptMinTrackSize.x, static_cast<LONG>(kMinTrackWidth));
  info->ptMinTrackSize.y = std::max(info->ptMinTrackSize.y, static_cast<LONG>(kMinTrackHeight));
}

HWND Frame_GetActiveDocumentWindow() {
  FrameContext* context = Frame_GetContext();
  const DockWindow* document = context && context->docks ? context->docks->activeDocument : nullptr;
  return document ? document->window : nullptr;
}

LRESULT Frame_SendToActiveDocument(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND document = Frame_GetActiveDocumentWindow();
  return document ? SendMessageW(document, message, wParam, lParam) : 0;
}

void DockWindow_SendNcActivate(const DockWindow* window, BOOL active) {
  if (window && window->window) SendMessageW(window->window, WM_NCACTIVATE, active, 0);
}

void FrameDocks_Layout(FrameContext* context) {
  if (!context->docks) return;
  context->layout = Frame_ComputeClientLayout(context);
  const RECT& pane = context->layout.mainPane;
  const RECT& area = context->layout.dockArea;
  HDWP batch = BeginDeferWindowPos(2);
  if (batch && context->mainPane) {
    batch = DeferWindowPos(batch, context->mainPane, nullptr, pane.left, pane.top, pane.right - pane.left,
                           pane.bottom - pane.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) {
    batch = DeferWindowPos(batch, context->docks->mainArea->window, nullptr, area.left, area.top, area.right - area.left,
                           area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) EndDeferWindowPos(batch);
}
