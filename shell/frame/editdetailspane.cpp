/*
 * Hosts the single details window inside the frame's tool window of kind kEditDetailsToolWindow.
 * The start step registers the window class, opens the settings and registers the refresh
 * receiver. The attach step is safe to repeat: start, the toggle command and each refresh run it,
 * so a tool window opened in between gets its content at the next of these. From then on a
 * subclass procedure on the tool window passes size, focus, help and file drops on. The stop step
 * works only after a completed start.
 */
#include "shell/frame/editdetailspane.h"

#include <commctrl.h>

#include "framework/appprefs.h"
#include "framework/application.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/dispatch/commandtable.h"
#include "shell/docking/dockmanager.h"
#include "shell/files/filedrop.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/frame/contexthelp.h"
#include "timeline/edit/details/editdetailswindow.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x45444554;  // keeps the window filling its tool window
constexpr wchar_t kSettingsKey[] = L"EditDetails";

// Handed to the details window at creation, so it stays open until the class has been shut down;
// null when the subkey could not be opened.
HQZMETRIC g_settings = nullptr;
bool g_started = false;
PANEDROPHANDLER g_previousDropHandler = nullptr;

HQZMETRIC AppSettings() { return g_pQzApp ? g_pQzApp->SettingsKey() : nullptr; }

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  EditDetailsWindow* details = EditDetails_Current();
  // The details window may be absent or sit under another parent; size, focus and help then take
  // the default path.
  const bool ours = details && details->window && GetParent(details->window) == window;
  switch (message) {
    case WM_DROPFILES:
      // Shell files dropped on the tool window, floating or docked, go the frame's drop way.
      FileDrop_OnDropFilesAt(Frame_GetContext(), window, reinterpret_cast<HDROP>(wParam));
      // Frees the drop handle's memory; the message ends here, so no later handler sees the freed
      // handle.
      DragFinish(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SIZE:
      // The new client size is packed in lParam: 0x00C8012C gives width 300 and height 200.
      if (ours) MoveWindow(details->window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_HELP:
      // What's This on the window, or help asked for inside it: the window's topic.
      if (ours && ToolWindow_ShowContextHelp(window, kEditDetailsToolWindow)) return TRUE;
      break;
    case WM_SETFOCUS:
      if (ours) {
        SetFocus(details->window);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &ToolWindowProc, kSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void OnRefresh(void*, const RefreshMasks& masks) {
  EditDetailsPane_Attach();
  EditDetailsWindow* details = EditDetails_Current();
  if (!details) return;
  // A changed project replaces all rows while keeping the current view, so the flags of this
  // refresh are not looked at as well.
  if (details->project != App_CurrentProject) {
    // Another project became current: the rows follow it.
    EditDetails_Refresh(App_CurrentProject, nullptr, details->view);
    return;
  }
  const uint32_t words[4] = {masks.project, masks.projectExtra, masks.ui, masks.trackHeader};
  EditDetails_OnRefreshFlags(words);
}

}  // namespace

bool EditDetailsPane_Attach() {
  FrameContext* context = Frame_GetContext();
  DockWindow* tool = context ? DockManager_FindKind(context->docks, kEditDetailsToolWindow) : nullptr;
  if (!tool || !tool->window) return false;
  // An existing details window is never created twice or moved: the answer only tells whether this
  // tool window is its parent.
  if (EditDetailsWindow* open = EditDetails_Current()) return open->window && GetParent(open->window) == tool->window;
  EditDetailsWindow* details = EditDetails_Create(tool->window, App_CurrentProject, g_settings);
  if (!details) return false;
  details->commandTarget = context->frame;
  SetWindowSubclass(tool->window, &ToolWindowProc, kSubclassId, 0);
  DragAcceptFiles(tool->window, TRUE);
  // The tool window already has its size, so no WM_SIZE need follow; the first fit is done by
  // hand.
  RECT client{};
  GetClientRect(tool->window, &client);
  MoveWindow(details->window, 0, 0, client.right, client.bottom, TRUE);
  return true;
}

HRESULT EditDetailsPane_Start() {
  if (!EditDetails_InitClass(GetModuleHandleW(nullptr))) return HRESULT_FROM_WIN32(GetLastError());
  if (HQZMETRIC app = AppSettings()) {
    EditDetailsPrefs_Load(app);
    if (FAILED(QzMetric_OpenSubKey(app, kSettingsKey, &g_settings))) g_settings = nullptr;
  }
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &OnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_started = true;
  // Files dropped on the window open as those dropped on the frame: the open
  // list opens them, media onto the timeline at the edit cursor.
  g_previousDropHandler = FileDrop_SetPaneHandler(kEditDetailsToolWindow, &FileDrop_OpenListPaneHandler);
  EditDetailsPane_Attach();
  return S_OK;
}

void EditDetailsPane_Stop() {
  if (!g_started) return;
  g_started = false;
  Refresh_Unregister(&OnRefresh, nullptr);
  FileDrop_SetPaneHandler(kEditDetailsToolWindow, g_previousDropHandler);
  g_previousDropHandler = nullptr;
  // The view is read while the details window still exists, and the preferences are stored further
  // down.
  if (EditDetailsWindow* details = EditDetails_Current()) g_editDetailsPrefs.view = details->view;
  EditDetails_ShutdownClass(GetModuleHandleW(nullptr));
  if (HQZMETRIC app = AppSettings()) EditDetailsPrefs_Store(app);
  if (g_settings) QzMetric_Close(g_settings);
  g_settings = nullptr;
}

HRESULT EditDetailsPane_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  // The command may have closed the tool window as well as opened it; attaching then finds none
  // and does nothing.
  if (FAILED(hr) || !g_started) return hr;
  EditDetailsPane_Attach();
  return hr;
}
