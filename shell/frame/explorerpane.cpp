#include "shell/frame/explorerpane.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzexpstoragefs.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/explorer/explorerdrop.h"
#include "mediapool/explorer/explorerpane.h"
#include "mediapool/mediapooldragfiles.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/files/filedrop.h"
#include "interchange/open/openlist.h"
#include "shell/frame/mainloop.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr UINT_PTR kExplorerPaneSubclassId = 0x4558504C;  // keeps the pane filling its tool window

bool g_explorerPaneStarted = false;

// Opening from the Explorer goes through the frame's open list, as File > Open
// does: a project loads by a queued job while the frame answers, the media
// after it following by jobs behind the load.
class ExplorerPaneActions final : public IExplorerHostActions {
 public:
  HRESULT OpenFiles(const wchar_t* const* paths, int count) override { return OpenList_OpenPaths(paths, count); }
  void DragFiles(const std::vector<std::wstring>& paths) override { MediaPool_OleDragFiles(paths); }
  void SetModelessDialog(HWND control) override { App_SetModelessDialog(control); }
};
ExplorerPaneActions g_explorerPaneActions;

int ExplorerKind() {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == CMD_VIEW_EXPLORER) return kind;
  return -1;
}

std::vector<std::wstring> ExplorerPanePathsOf(const OpenList* list) {
  std::vector<std::wstring> paths;
  if (list)
    for (const OpenListEntry& e : list->entries) paths.push_back(e.path);
  return paths;
}

// The pane's part in the frame's drops: the folder under the point shows the
// feedback and takes the files (a right-button drop asks what to do).
LRESULT ExplorerPaneDropHandler(HWND, OpenList* list, int x, int y, int mode) {
  const POINT screen{x, y};
  switch (mode) {
    case DROP_MODE_OVER: {
      const std::vector<std::wstring> paths = ExplorerPanePathsOf(list);
      return list && ExplorerPane_DropFeedback(&paths, screen) ? kDropCursorAccept : kDropCursorRefused;
    }
    case DROP_MODE_LEAVE: ExplorerPane_DropFeedback(nullptr, screen); return 0;
    case DROP_MODE_DROP_LEFT:
    case DROP_MODE_DROP_RIGHT:
      if (list) ExplorerPane_DropFiles(ExplorerPanePathsOf(list), screen, mode == DROP_MODE_DROP_RIGHT);
      return 1;
    default: return 0;
  }
}

bool ExplorerPaneAttach(bool evenHidden);

LRESULT CALLBACK ExplorerPaneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  HWND pane = ExplorerPane_Window();
  const bool ours = pane && GetParent(pane) == window;
  switch (message) {
    case WM_SHOWWINDOW:
      // A tab brought forward (or a floating window shown) gets its pane now.
      if (wParam && !pane) ExplorerPaneAttach(true);
      break;
    case WM_WINDOWPOSCHANGED:
      if ((reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) && !pane) ExplorerPaneAttach(true);
      break;
    case WM_DROPFILES:
      // Shell files dropped on the tool window, floating or docked, go the frame's drop way.
      FileDrop_OnDropFilesAt(Frame_GetContext(), window, reinterpret_cast<HDROP>(wParam));
      DragFinish(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SIZE:
      if (ours) MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_SETFOCUS:
      if (ours) {
        SetFocus(pane);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &ExplorerPaneWindowProc, kExplorerPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void ExplorerPaneOnRefresh(void*, const RefreshMasks&) {
  ExplorerFramePane_Attach();
  ExplorerPane_SetProject(App_CurrentProject);
}

// The pane is made once its tool window is shown: a hidden tab (the default
// layout's Explorer lies behind Project Media) makes no folder listing and
// takes no system image list at start-up; it shows them when brought forward.
bool ExplorerPaneAttach(bool evenHidden) {
  FrameContext* context = Frame_GetContext();
  const int kind = ExplorerKind();
  DockWindow* tool = context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
  if (!tool || !tool->window) return false;
  HWND pane = ExplorerPane_Window();
  if (pane && GetParent(pane) == tool->window) return true;
  if (!pane && !evenHidden && !(GetWindowLongW(tool->window, GWL_STYLE) & WS_VISIBLE)) {
    SetWindowSubclass(tool->window, &ExplorerPaneWindowProc, kExplorerPaneSubclassId, 0);
    DragAcceptFiles(tool->window, TRUE);
    return false;
  }
  if (pane) {
    SetParent(pane, tool->window);
  } else if (!ExplorerPane_Create(tool->window, App_CurrentProject, &g_explorerPaneActions, g_appState.applicationKey)) {
    return false;
  }
  SetWindowSubclass(tool->window, &ExplorerPaneWindowProc, kExplorerPaneSubclassId, 0);
  DragAcceptFiles(tool->window, TRUE);
  RECT client{};
  GetClientRect(tool->window, &client);
  MoveWindow(ExplorerPane_Window(), 0, 0, client.right, client.bottom, TRUE);
  return true;
}

}  // namespace

bool ExplorerFramePane_Attach() { return ExplorerPaneAttach(false); }

HRESULT ExplorerFramePane_Start() {
  if (!ExplorerPane_RegisterClasses(GetModuleHandleW(nullptr))) return HRESULT_FROM_WIN32(GetLastError());
  // The file-system storage every file browser of the program works over, kept for the run.
  if (!Explorer_GetStorage()) {
    IExpStorage* storage = nullptr;
    const HRESULT made = GetCExpStorageFS(&storage);
    if (FAILED(made)) return made;
    Explorer_SetStorage(storage);
    storage->Release();
  }
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &ExplorerPaneOnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_explorerPaneStarted = true;
  const int kind = ExplorerKind();
  if (kind >= 0) FileDrop_SetPaneHandler(kind, &ExplorerPaneDropHandler);
  ExplorerFramePane_Attach();
  return S_OK;
}

void ExplorerFramePane_Stop() {
  if (!g_explorerPaneStarted) return;
  g_explorerPaneStarted = false;
  Refresh_Unregister(&ExplorerPaneOnRefresh, nullptr);
  const int kind = ExplorerKind();
  if (kind >= 0) FileDrop_SetPaneHandler(kind, nullptr);
  Explorer_SaveState();
  if (HWND pane = ExplorerPane_Window()) DestroyWindow(pane);
  Explorer_SetStorage(nullptr);
}
