/*
 * Keeps the one media pool window as a child that fills the Project Media tool window. Attaching
 * creates the pool, or moves an existing one to a new tool window, and subclasses that tool window
 * so that size, focus and file drops are handled. Each refresh tries to attach again before it
 * updates the pool, so a tool window opened after start-up is filled then.
 */
#include "shell/frame/mediapoolpane.h"

#include <commctrl.h>
#include <shellapi.h>

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "interchange/open/openlist.h"
#include "mediapool/mediapoolopen.h"
#include "mediapool/mediapoolsettings.h"
#include "mediapool/mediapoolwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/files/filedrop.h"
#include "shell/files/filedropmediapool.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

// The id and the procedure together name the subclass, so setting it again on the same window
// updates it instead of adding a second.
constexpr UINT_PTR kMediaPoolPaneSubclassId = 0x4D504F4C;  // keeps the pool filling its tool window

// Set only once the refresh receiver is registered; selecting media and stopping do nothing
// without it.
bool g_mediaPoolPaneStarted = false;

LRESULT CALLBACK MediaPoolPaneToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  MediaPoolWindow* pool = MediaPool_Current();
  // The pool may be missing or sit in another tool window; size and focus are then left to the
  // default handling.
  const bool ours = pool && pool->window && GetParent(pool->window) == window;
  switch (message) {
    case WM_DROPFILES:
      // Shell files dropped on the tool window, floating or docked, go the frame's drop way.
      FileDrop_OnDropFilesAt(Frame_GetContext(), window, reinterpret_cast<HDROP>(wParam));
      // Frees the drop's memory, so the handle must not be used after this, and the message is not
      // passed on.
      DragFinish(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SIZE:
      if (ours) MoveWindow(pool->window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_SETFOCUS:
      if (ours) {
        SetFocus(pool->window);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // The subclass has to come off before the window is gone; the message still goes on to the
      // remaining procedures below.
      RemoveWindowSubclass(window, &MediaPoolPaneToolWindowProc, kMediaPoolPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void MediaPoolPaneOnRefresh(void*, const RefreshMasks& masks) {
  MediaPoolPane_Attach();
  MediaPoolWindow* pool = MediaPool_Current();
  if (!pool) return;
  // When the current project has changed, the pool is switched to it and the masks are not
  // applied.
  if (pool->project != App_CurrentProject) {
    MediaPool_SetProject(pool, App_CurrentProject);
    return;
  }
  MediaPool_ApplyRefresh(pool, masks.project, masks.projectExtra, masks.ui);
}


// Select in Media Pool from the timeline: the Project Media window opened
// (or brought forward) and the events' media selected in it.
class MediaWindow final : public ITrackViewMediaWindow {
 public:
  HRESULT SelectMedia(QZMEDIA* const* media, int count, bool extend) override {
    FrameContext* context = Frame_GetContext();
    if (!g_mediaPoolPaneStarted || !context || !context->docks) return S_FALSE;
    // SendMessageW returns only after the command was handled, so a tool window it opens can be
    // found by the attach below.
    if (!DockManager_FindKind(context->docks, kDockKindProjectMedia) && context->frame)
      SendMessageW(context->frame, WM_COMMAND, CMD_VIEW_PROJECT_MEDIA, 0);
    if (!MediaPoolPane_Attach()) return S_FALSE;
    DockManager_SelectKind(context->docks, kDockKindProjectMedia);
    MediaPoolWindow* pool = MediaPool_Current();
    // A null array or a count of zero or less gives an empty list; a count of 3 copies three
    // pointers.
    const std::vector<QZMEDIA*> chosen(media, media + (media && count > 0 ? count : 0));
    return MediaPool_SelectMedia(pool, chosen, extend);
  }
};

// Media opened from the window (Enter, a double click) go the way File >
// Open takes them.
class PoolFilesOpener final : public IMediaPoolFilesOpener {
 public:
  HRESULT OpenFiles(const wchar_t* const* paths, int count) override { return OpenList_OpenPaths(paths, count); }
};

}  // namespace

IMediaPoolFilesOpener* MediaPoolPane_FilesOpener() {
  static PoolFilesOpener opener;
  return &opener;
}

ITrackViewMediaWindow* MediaPoolPane_MediaWindow() {
  static MediaWindow window;
  return &window;
}

bool MediaPoolPane_Attach() {
  FrameContext* context = Frame_GetContext();
  DockWindow* tool = context ? DockManager_FindKind(context->docks, kDockKindProjectMedia) : nullptr;
  if (!tool || !tool->window) return false;
  if (MediaPoolWindow* open = MediaPool_Current()) {
    // The usual case on a refresh: the pool is already in place, and nothing is set up again.
    if (open->window && GetParent(open->window) == tool->window) return true;
    if (!open->window) return false;
    SetParent(open->window, tool->window);  // the tool window was made anew
  } else {
    // The pool keeps its layout, view and sort in the program's settings.
    MediaPool_SetSettingsKey(g_appState.applicationKey);
    if (!MediaPool_Create(tool->window, App_CurrentProject, context->frame)) return false;
  }
  MediaPool_Current()->clipboardView = context->timeline ? context->timeline->ctx : nullptr;
  // Both a new pool and a moved one come here, since a tool window made anew has neither the
  // subclass nor file drops enabled.
  SetWindowSubclass(tool->window, &MediaPoolPaneToolWindowProc, kMediaPoolPaneSubclassId, 0);
  DragAcceptFiles(tool->window, TRUE);
  RECT client{};
  GetClientRect(tool->window, &client);
  // Sizes seen before the subclass was set did not reach the pool, so it is fitted once by hand. A
  // client rectangle starts at 0,0, which makes right and bottom its width and height.
  MoveWindow(MediaPool_Current()->window, 0, 0, client.right, client.bottom, TRUE);
  return true;
}

HRESULT MediaPoolPane_Start() {
  if (!MediaPool_RegisterClasses(GetModuleHandleW(nullptr))) return HRESULT_FROM_WIN32(GetLastError());
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &MediaPoolPaneOnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_mediaPoolPaneStarted = true;
  // The result is not checked: having no open tool window yet is no failure, and a later refresh
  // tries again.
  MediaPoolPane_Attach();
  return S_OK;
}

void MediaPoolPane_Stop() {
  if (!g_mediaPoolPaneStarted) return;
  g_mediaPoolPaneStarted = false;
  // Unregistering comes before the pool is destroyed, as a refresh arriving afterwards would
  // attach and create a new one.
  Refresh_Unregister(&MediaPoolPaneOnRefresh, nullptr);
  if (MediaPoolWindow* pool = MediaPool_Current()) DestroyWindow(pool->window);
}
