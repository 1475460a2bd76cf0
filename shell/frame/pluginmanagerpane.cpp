#include "shell/frame/pluginmanagerpane.h"

#include <commctrl.h>

#include "controlsurface/controlsurface.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr UINT_PTR kPluginManagerPaneSubclassId = 0x504C4D47;  // keeps the explorer filling its tool window

bool g_pluginManagerPaneStarted = false;

// While the modal chooser runs over the frame (its owner, which the dialog
// disables itself), the floating tool windows are disabled too, and the
// control surfaces are in their modal state as under the program's other
// modal dialogs.
struct ChooserModalFrame final : IPlugInModalFrame {
  void Enter() override {
    if (depth++ != 0) return;
    Frame_EnableFloatingWindows(Frame_GetContext(), FALSE);
    ControlSurface_SetModalDialog(1, 0);
  }
  void Leave() override {
    if (depth <= 0 || --depth != 0) return;
    ControlSurface_SetModalDialog(0, 0);
    Frame_EnableFloatingWindows(Frame_GetContext(), TRUE);
  }
  int depth = 0;
};
ChooserModalFrame g_modalFrame;

int ManagerKind() {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == CMD_VIEW_PLUG_IN_MANAGER) return kind;
  return -1;
}

int HeaderBottom(HWND tool) { return ToolWindow_LayoutHeader(tool, nullptr, 0).header.bottom; }

LRESULT CALLBACK PluginManagerPaneToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  PlugInExplorer* manager = PlugInExplorer_Manager();
  const bool ours = manager && manager->host == window;
  switch (message) {
    case WM_SIZE:
      if (ours) PlugInExplorer_Fit(manager, HeaderBottom(window));
      break;
    case WM_SETFOCUS:
      if (ours && manager->explorer) {
        SetFocus(manager->explorer);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (ours) PlugInExplorer_Destroy(manager);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &PluginManagerPaneToolWindowProc, kPluginManagerPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void PluginManagerPaneOnRefresh(void*, const RefreshMasks&) { PlugInManagerPane_Attach(); }

}  // namespace

IPlugInModalFrame* PlugInManagerPane_ModalFrame() { return &g_modalFrame; }

bool PlugInManagerPane_Attach() {
  FrameContext* context = Frame_GetContext();
  const int kind = ManagerKind();
  DockWindow* tool = context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
  if (!tool || !tool->window) return false;
  if (PlugInExplorer* open = PlugInExplorer_Manager()) return open->host == tool->window;
  if (!PlugInExplorer_CreateManager(tool->window, HeaderBottom(tool->window))) return false;
  SetWindowSubclass(tool->window, &PluginManagerPaneToolWindowProc, kPluginManagerPaneSubclassId, 0);
  return true;
}

HRESULT PlugInManagerPane_Start() {
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &PluginManagerPaneOnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_pluginManagerPaneStarted = true;
  PlugInManagerPane_Attach();
  return S_OK;
}

void PlugInManagerPane_Stop() {
  if (!g_pluginManagerPaneStarted) return;
  g_pluginManagerPaneStarted = false;
  Refresh_Unregister(&PluginManagerPaneOnRefresh, nullptr);
  if (PlugInExplorer* manager = PlugInExplorer_Manager()) PlugInExplorer_Destroy(manager);
}

HRESULT PlugInManagerPane_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_pluginManagerPaneStarted) return hr;
  PlugInManagerPane_Attach();
  return hr;
}
