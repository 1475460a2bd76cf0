#include "shell/frame/trimmerdock.h"

#include <commctrl.h>

#include "framework/appprefs.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerrefresh.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/files/externaleditors.h"
#include "timeline/edit/eventcommandtables.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x54524D44;  // keeps the pane filling its tool window
bool g_started = false;
QZPROJECT* g_project = nullptr;  // the project whose history the combo shows

class Editors final : public ITrimmerShell {
 public:
  BOOL OpenAudioEditor(const wchar_t* path, int64_t start, int64_t length, uint32_t channels) override {
    return AudioEditor_OpenRegion(path, start, length, channels, FALSE);
  }
  BOOL OpenImageEditor(const wchar_t* path) override { return ImageEditor_Open(path); }
};
Editors g_editors;

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  TrimmerPane* pane = Trimmer_GetPane();
  const bool ours = pane && pane->host == window;
  switch (message) {
    case WM_SIZE:
      if (ours && pane->window) {
        const RECT r = ToolWindow_ContentRect(window);
        MoveWindow(pane->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_DESTROY:
      if (ours) Trimmer_DestroyPane();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &ToolWindowProc, kSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void OnRefresh(void*, const RefreshMasks& masks) {
  TrimmerDock_Attach();
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane) return;
  Trimmer_Refresh(pane, masks.ui, masks.trackHeader, masks.project, masks.projectExtra);
  if (g_project == App_CurrentProject) return;
  g_project = App_CurrentProject;
  TrimmerHistory_Refill(pane);
  Trimmer_UpdateToolbar(pane);
}

// The timeline's open-in-trimmer commands: the Trimmer window opens when closed.
HRESULT OpenEventInTrimmer(QZEVENT* event, bool openParent) {
  if (!Trimmer_GetPane()) {
    FrameContext* context = Frame_GetContext();
    if (context && !DockManager_FindKind(context->docks, kDockKindTrimmer))
      DockManager_OpenKind(context->docks, kDockKindTrimmer, RECT{120, 120, 720, 520});
    TrimmerDock_Attach();
  }
  return Trimmer_OpenEvent(event, nullptr, openParent ? TRUE : FALSE);
}

}  // namespace

bool TrimmerDock_Attach() {
  FrameContext* context = Frame_GetContext();
  DockWindow* tool = context ? DockManager_FindKind(context->docks, kDockKindTrimmer) : nullptr;
  if (!tool || !tool->window) return false;
  if (TrimmerPane* open = Trimmer_GetPane()) return open->host == tool->window;
  TrimmerPane* pane = Trimmer_CreatePane(tool->window);
  if (!pane) return false;
  g_project = App_CurrentProject;
  SetWindowSubclass(tool->window, &ToolWindowProc, kSubclassId, 0);
  const RECT r = ToolWindow_ContentRect(tool->window);
  MoveWindow(pane->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  return true;
}

HRESULT TrimmerDock_Start() {
  const HRESULT registered = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &OnRefresh, nullptr);
  if (FAILED(registered)) return registered;
  Trimmer_InstallShell(&g_editors);
  TrackView_SetTrimmerOpener(&OpenEventInTrimmer);
  g_started = true;
  TrimmerDock_Attach();
  return S_OK;
}

void TrimmerDock_Stop() {
  if (!g_started) return;
  g_started = false;
  Refresh_Unregister(&OnRefresh, nullptr);
  Trimmer_DestroyPane();
  Trimmer_InstallShell(nullptr);
  TrackView_SetTrimmerOpener(nullptr);
  g_project = nullptr;
}

HRESULT TrimmerDock_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_started) return hr;
  TrimmerDock_Attach();
  return hr;
}
