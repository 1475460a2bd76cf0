#include "shell/frame/videoscopespane.h"

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "preview/scopes/scopeswindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/frame/contexthelp.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr UINT_PTR kVideoScopesPaneSubclassId = 0x56535057;  // keeps the scopes filling their tool window

bool g_videoScopesPaneStarted = false;

int ScopesKind() {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == CMD_VIEW_VIDEO_SCOPES) return kind;
  return -1;
}

RECT ContentRect(HWND tool) {
  RECT client{};
  GetClientRect(tool, &client);
  const ToolWindowHeader header = ToolWindow_LayoutHeader(tool, nullptr, 0);
  client.top = header.header.bottom;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

LRESULT CALLBACK VideoScopesPaneToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  ScopesWindow* scopes = ScopesWindow_Get();
  const bool ours = scopes && scopes->window && GetParent(scopes->window) == window;
  switch (message) {
    case WM_SIZE:
      if (ours) {
        const RECT r = ContentRect(window);
        MoveWindow(scopes->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_HELP:
      // F1 in the scopes, in their list, toolbar or settings dialog: the window's topic.
      if (ours && ToolWindow_ShowContextHelp(window, ScopesKind())) return TRUE;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &VideoScopesPaneToolWindowProc, kVideoScopesPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void VideoScopesPaneOnRefresh(void*, const RefreshMasks&) {
  VideoScopesPane_Attach();
  Scopes_SyncFrameTap(ScopesWindow_Get());
}

}  // namespace

bool VideoScopesPane_Attach() {
  FrameContext* context = Frame_GetContext();
  const int kind = ScopesKind();
  DockWindow* tool = context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
  if (!tool || !tool->window) return false;
  if (ScopesWindow* open = ScopesWindow_Get()) return open->window && GetParent(open->window) == tool->window;
  const RECT r = ContentRect(tool->window);
  ScopesWindow* scopes = ScopesWindow_Create(tool->window, r, nullptr);
  if (!scopes) return false;
  SetWindowSubclass(tool->window, &VideoScopesPaneToolWindowProc, kVideoScopesPaneSubclassId, 0);
  return true;
}

HRESULT VideoScopesPane_Start() {
  const HRESULT hr = ScopesWindow_RegisterClasses();
  if (FAILED(hr)) return hr;
  const HRESULT registered = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &VideoScopesPaneOnRefresh, nullptr);
  if (FAILED(registered)) {
    ScopesWindow_UnregisterClasses();
    return registered;
  }
  g_videoScopesPaneStarted = true;
  VideoScopesPane_Attach();
  return S_OK;
}

void VideoScopesPane_Stop() {
  if (!g_videoScopesPaneStarted) return;
  g_videoScopesPaneStarted = false;
  Refresh_Unregister(&VideoScopesPaneOnRefresh, nullptr);
  ScopesWindow_Destroy();
  ScopesWindow_UnregisterClasses();
}

HRESULT VideoScopesPane_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_videoScopesPaneStarted) return hr;
  VideoScopesPane_Attach();
  return hr;
}
