/*
 * Builds the frame's tool windows from the stored window set, keeps their layout in step with
 * mouse and preferences, and writes the arrangement back at the end. The shared state is
 * context->layoutValues: a splitter drag, a switch or the band changes it, and FrameDocks_Layout
 * then places the windows by it. FrameDocks_Create sets context->docks, and the layout, mouse and
 * cursor handlers do nothing while that is null. FrameDocks_HoldFloatingWindows may run before it,
 * because what is held lives in file-level globals and not in the context.
 */
#include "shell/frame/framedocks.h"

#include <algorithm>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockband.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/frame/frame.h"
#include "shell/frame/frametoolbar.h"
#include "shell/app/programstate.h"
#include "shell/app/shellprefs.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr int kDockHeightShareNumerator = 2;  // two fifths of the work area
constexpr int kDockHeightShareDenominator = 5;
// Bytes offered for reading the record. FrameDocks_Destroy writes sizeof(WindowSet) bytes, so that
// size has to stay within this one for the arrangement to be read back whole.
constexpr DWORD kLayoutRecordCapacity = 4096;
constexpr UINT kCustomizeToolbarCommand = CMD_OPTIONS_CUSTOMIZE_TOOLBAR;  // "Options.CustomizeToolbar"
constexpr int kFrameSurfaceSlack = 2;  // the frame's surface ends this far above the splitter

// Multiplies before dividing, since 2 / 5 alone is 0 in integers: a work area 1040 high gives 1040
// * 2 / 5 = 416.
int DefaultDockHeight() {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) GetClientRect(GetDesktopWindow(), &work);
  return (work.bottom - work.top) * kDockHeightShareNumerator / kDockHeightShareDenominator;
}

// The stored window set, or the default one when it is missing, of another
// size or does not hold together.
void RestoreArrangement(FrameContext* context) {
  std::vector<uint8_t> bytes(kLayoutRecordCapacity);
  DWORD size = kLayoutRecordCapacity;
  if (g_appState.applicationKey && SUCCEEDED(QzGetMetricBinary(g_appState.applicationKey, kWindowSetMetric, bytes.data(), &size))) {
    WindowSet_Restore(context, bytes.data(), size);
  } else {
    WindowSet_Restore(context, nullptr, 0);
  }
}

// The floating tool windows start-up holds hidden until the frame shows.
bool g_holding = false;
// Holds each handle once. A handle may outlive its window, so it is tested again before use.
std::vector<HWND> g_held;

// Skips windows that are already hidden, so that the frame's showing does not open a window the
// user had closed. Attached windows need no hiding of their own.
void HideFloating(FrameContext* context) {
  if (!context || !context->docks) return;
  for (const DockWindow* w : context->docks->windows) {
    if (!w->window || (w->flags & DOCKF_ATTACHED) || !IsWindowVisible(w->window)) continue;
    ShowWindow(w->window, SW_HIDE);
    if (std::find(g_held.begin(), g_held.end(), w->window) == g_held.end()) g_held.push_back(w->window);
  }
  for (const DockArea* area : context->docks->additional) {
    if (!area || !area->container || !IsWindowVisible(area->container)) continue;
    ShowWindow(area->container, SW_HIDE);
    if (std::find(g_held.begin(), g_held.end(), area->container) == g_held.end()) g_held.push_back(area->container);
  }
}

}  // namespace

// With a null context only the flag is set; FrameDocks_Create sees it later and hides what the
// restored arrangement opened.
void FrameDocks_HoldFloatingWindows(FrameContext* context) {
  g_holding = true;
  HideFloating(context);
}

// The flag is cleared and the list emptied before any window is shown, because ShowWindow sends
// messages at once and a nested call must find nothing left to do.
void FrameDocks_OnFrameShown(FrameContext*) {
  if (!g_holding) return;
  g_holding = false;
  std::vector<HWND> held;
  held.swap(g_held);
  for (HWND window : held) {
    // A window that closed or docked meanwhile is left as it is.
    if (!IsWindow(window) || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) continue;
    // SW_SHOWNA shows the window without activating it, so the activation stays where it is.
    ShowWindow(window, SW_SHOWNA);
  }
}

// The order matters: the default values feed the client layout, the layout gives the manager its
// dock rectangle, and the restore needs context->docks. On failure docks stays null.
bool FrameDocks_Create(FrameContext* context) {
  FrameLayoutValues& v = context->layoutValues;
  v = FrameLayoutValues{};
  v.dockAtTop = true;
  v.dockAttached = true;
  v.upperHeight = DefaultDockHeight();
  v.lowerHeight = v.upperHeight;
  context->layout = Frame_ComputeClientLayout(context);
  context->docks = DockManager_Create(context->frame, context->layout.dockArea);
  if (!context->docks) return false;
  RestoreArrangement(context);
  // Behind the splash the frame is still hidden: so are its floating windows.
  if (g_holding) HideFloating(context);
  FrameDocks_Layout(context);
  return true;
}

void FrameDocks_LayoutBand(FrameContext* context) {
  if (!context->docks || DockBand_Windows(context->docks).empty()) return;
  // The band windows continue the toolbar panes' row.
  int right = 0;
  for (int i = 0; i < kFrameToolbarCount; ++i) {
    HWND pane = FrameToolbar_Pane(i);
    if (!pane) continue;
    RECT r{};
    GetWindowRect(pane, &r);
    MapWindowPoints(nullptr, context->frame, reinterpret_cast<POINT*>(&r), 2);
    right = std::max(right, static_cast<int>(r.right));
  }
  // The row height already taken by the toolbar panes, or 0 when there are none.
  const int paneRow = right > 0 ? std::max(0, context->layoutValues.bandHeight - kFrameBandTop) : 0;
  const int band = DockBand_Layout(context->docks, right, paneRow);
  // Beside toolbar panes the band only grows: with a height of 30, a result of 52 gives 52 and one
  // of 24 leaves 30. Without panes the result is taken as it is, here 24.
  context->layoutValues.bandHeight = right > 0 ? std::max(context->layoutValues.bandHeight, band) : band;
}

void FrameDocks_OnMainPaneNotify(FrameContext* context, UINT event) {
  if (event != WM_LBUTTONDOWN && event != WM_RBUTTONDOWN && event != WM_MBUTTONDOWN) return;
  // Working in the main pane takes the room of a dock area that minimises itself.
  if (g_shellPrefs.dockAutoMinimize && !context->layoutValues.dockMinimized) Frame_SetDockMinimized(context, true);
}

bool FrameDocks_OnMouse(FrameContext* context, UINT message, LPARAM lParam) {
  if (!context->docks) return false;
  // The casts keep the sign: during a capture the pointer may be above or left of the frame, and
  // 0xFFF6 must read as -10, not 65526.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDBLCLK: {
      if (GetCapture() == context->frame) return true;
      // On the splitter the dock area minimises or comes back; on the frame's
      // own surface above it the toolbar customisation opens.
      if (Frame_SplitterZone(context->layoutValues, context->layout, point) != FRAMEZONE_NONE) {
        Frame_SetDockMinimized(context, !context->layoutValues.dockMinimized);
        return true;
      }
      // With upperSplit at 300, y from 0 to 297 counts as the surface.
      if (context->layoutValues.dockAtTop && point.y >= 0 && point.y < context->layout.upperSplit - kFrameSurfaceSlack) {
        PostMessageW(context->frame, WM_COMMAND, kCustomizeToolbarCommand, 0);
        return true;
      }
      return false;
    }
    case WM_LBUTTONDOWN:
      if (GetCapture() == context->frame) return true;
      // A press that takes hold of the splitter captures the mouse, so moves and the release reach
      // the frame even when the pointer leaves it.
      if (!FrameSplitter_Press(&context->splitter, context->layoutValues, context->layout, point)) return false;
      SetCapture(context->frame);
      return true;
    case WM_MOUSEMOVE:
      if (GetCapture() != context->frame || context->splitter.phase == 0) return false;
      if (FrameSplitter_Move(&context->splitter, &context->layoutValues, context->layout, point)) {
        FrameDocks_Layout(context);
        InvalidateRect(context->frame, nullptr, FALSE);
      }
      return true;
    case WM_LBUTTONUP:
    // A cancelled drag ends by the same path as a released one, so the capture is not left behind.
    case WM_CANCELMODE:
      if (context->splitter.phase == 0) return false;
      FrameSplitter_Release(&context->splitter, &context->layoutValues);
      if (GetCapture() == context->frame) ReleaseCapture();
      FrameDocks_Layout(context);
      return true;
  }
  return false;
}

bool FrameDocks_OnSetCursor(FrameContext* context) {
  if (!context->docks) return false;
  POINT p;
  if (!GetCursorPos(&p)) return false;
  ScreenToClient(context->frame, &p);
  if (Frame_SplitterZone(context->layoutValues, context->layout, p) == FRAMEZONE_NONE) return false;
  SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
  return true;
}

// Auto-minimise is a program-wide preference, the other two belong to the frame; a null context
// yields the defaults for those.
FrameLayoutSwitches FrameDocks_LayoutSwitches(const FrameContext* context) {
  FrameLayoutSwitches switches{g_shellPrefs.dockAutoMinimize != 0, true, false};
  if (context) {
    switches.dockAtTop = context->layoutValues.dockAtTop;
    switches.tabsAbovePanes = context->docks && context->docks->tabsAtTop;
  }
  return switches;
}

void FrameDocks_SetLayoutSwitches(FrameContext* context, const FrameLayoutSwitches& switches) {
  // Read before the preference is overwritten, since only the change from on to off brings the
  // dock area back. One minimised by hand while the switch was already off stays minimised.
  const bool wasAutoMinimizing = g_shellPrefs.dockAutoMinimize != 0;
  g_shellPrefs.dockAutoMinimize = switches.dockAutoMinimize ? 1 : 0;
  if (!context) return;
  if (wasAutoMinimizing && !switches.dockAutoMinimize && context->layoutValues.dockMinimized) {
    Frame_SetDockMinimized(context, false);
  }
  bool relayout = false;
  if (context->layoutValues.dockAtTop != switches.dockAtTop) {
    context->layoutValues.dockAtTop = switches.dockAtTop;
    relayout = true;
  }
  if (context->docks && context->docks->tabsAtTop != switches.tabsAbovePanes) {
    context->docks->tabsAtTop = switches.tabsAbovePanes;
    if (context->docks->mainArea) DockArea_Layout(context->docks->mainArea);
    relayout = true;
  }
  if (!relayout) return;
  FrameDocks_Layout(context);
  if (context->frame) InvalidateRect(context->frame, nullptr, FALSE);
}

// The capture has to come before DockManager_Destroy, which ends the windows it describes.
// Clearing docks makes a second call harmless.
void FrameDocks_Destroy(FrameContext* context) {
  if (!context->docks) return;
  if (g_appState.applicationKey) {
    WindowSet_Capture(context);
    QzSetMetricBinary(g_appState.applicationKey, kWindowSetMetric, WindowSet_Current(), sizeof(WindowSet));
  }
  DockManager_Destroy(context->docks);
  context->docks = nullptr;
}
