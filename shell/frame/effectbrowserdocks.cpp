/*
 * Fills up to three tool windows of the frame, one for each entry of kCommands, with an effect
 * browser pane. No pane handles are kept: a pane is looked up as a child of its tool window
 * whenever it is needed, which also makes attaching safe to repeat. Start registers the classes
 * before the first attach, and refreshes and the toggle command attach again later. Stop undoes
 * this in reverse.
 */
#include "shell/frame/effectbrowserdocks.h"

#include "effectsui/effectbrowser/effectbrowserpane.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr UINT_PTR kEffectBrowserDocksSubclassId = 0x45464252;  // keeps the pane filling its tool window

// The index is the pane kind passed to EffectBrowser_Create, so the order matters.
constexpr UINT kCommands[3] = {CMD_VIEW_TRANSITIONS, CMD_VIEW_VIDEO_FX, CMD_VIEW_MEDIA_GENERATORS};

bool g_effectBrowserDocksStarted = false;

// Finds the dock kind by searching for the one whose command matches: pane kind 1 looks for
// CMD_VIEW_VIDEO_FX. Gives -1 when no kind has it, which callers test before asking the dock
// manager.
int DockKind(int paneKind) {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == kCommands[paneKind]) return kind;
  return -1;
}

// The tool window must not be null, since FindWindowExW would then search the desktop's children.
HWND PaneIn(HWND tool) { return FindWindowExW(tool, nullptr, kEffectBrowserClassName, nullptr); }

LRESULT CALLBACK EffectBrowserDocksToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_SIZE:
      if (HWND pane = PaneIn(window)) {
        const RECT r = ToolWindow_ContentRect(window);
        MoveWindow(pane, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_SETFOCUS:
      if (HWND pane = PaneIn(window)) {
        SetFocus(pane);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &EffectBrowserDocksToolWindowProc, kEffectBrowserDocksSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void EffectBrowserDocksOnRefresh(void*, const RefreshMasks& masks) {
  // Runs on every refresh, whatever its flags; the panes themselves are refreshed only when
  // presets changed.
  EffectBrowserDocks_Attach();
  if (!(masks.project & kRefreshPresetsChanged)) return;
  FrameContext* context = Frame_GetContext();
  for (int paneKind = 0; paneKind < 3; ++paneKind) {
    const int kind = DockKind(paneKind);
    DockWindow* tool = context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
    if (tool && tool->window) EffectBrowser_OnRefresh(EffectBrowser_Of(PaneIn(tool->window)));
  }
}

}  // namespace

void EffectBrowserDocks_Attach() {
  FrameContext* context = Frame_GetContext();
  if (!context) return;
  for (int paneKind = 0; paneKind < 3; ++paneKind) {
    const int kind = DockKind(paneKind);
    DockWindow* tool = kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
    // A tool window that already holds a pane is skipped, so neither pane nor subclass is added
    // twice.
    if (!tool || !tool->window || PaneIn(tool->window)) continue;
    if (!EffectBrowser_Create(tool->window, paneKind, ToolWindow_ContentRect(tool->window))) continue;
    SetWindowSubclass(tool->window, &EffectBrowserDocksToolWindowProc, kEffectBrowserDocksSubclassId, 0);
  }
}

HRESULT EffectBrowserDocks_Start() {
  HRESULT hr = EffectBrowser_RegisterClasses();
  if (FAILED(hr)) return hr;
  hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &EffectBrowserDocksOnRefresh, nullptr);
  // The classes are taken back here because the started flag is still false and the stop step
  // would return at once.
  if (FAILED(hr)) {
    EffectBrowser_UnregisterClasses();
    return hr;
  }
  g_effectBrowserDocksStarted = true;
  EffectBrowserDocks_Attach();
  return S_OK;
}

void EffectBrowserDocks_Stop() {
  if (!g_effectBrowserDocksStarted) return;
  g_effectBrowserDocksStarted = false;
  // Comes before the panes are destroyed, so that no refresh can create them again.
  Refresh_Unregister(&EffectBrowserDocksOnRefresh, nullptr);
  FrameContext* context = Frame_GetContext();
  for (int paneKind = 0; paneKind < 3 && context; ++paneKind) {
    const int kind = DockKind(paneKind);
    DockWindow* tool = kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
    if (tool && tool->window)
      if (HWND pane = PaneIn(tool->window)) DestroyWindow(pane);
  }
  // A window class can't be unregistered while windows of it exist, so the panes go first.
  EffectBrowser_UnregisterClasses();
}

HRESULT EffectBrowserDocks_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_effectBrowserDocksStarted) return hr;
  EffectBrowserDocks_Attach();
  return hr;
}
