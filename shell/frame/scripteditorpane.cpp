#include "shell/frame/scripteditorpane.h"

#include <commctrl.h>

#include "interchange/open/openlist.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/opentypes.h"
#include "scripting/editor/scripteditor.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/files/filedrop.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x53435245;  // keeps the editor filling its tool window

bool g_started = false;
PANEDROPHANDLER g_previousDrop = nullptr;
int g_dropKind = -1;

int EditorKind() {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == CMD_VIEW_SCRIPT_EDIT) return kind;
  return -1;
}

int HeaderBottom(HWND tool) { return ToolWindow_LayoutHeader(tool, nullptr, 0).header.bottom; }

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  HWND editor = ScriptEditor_Window();
  const bool ours = editor && GetParent(editor) == window;
  switch (message) {
    case WM_SIZE:
      if (ours) ScriptEditor_Fit(HeaderBottom(window));
      break;
    case WM_SETFOCUS:
      if (ours) {
        SetFocus(editor);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The tool window's close button: the editor's unsaved text is asked about first.
      if (ours && !ScriptEditor_PromptSaveChanges()) return 0;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &ToolWindowProc, kSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void OnRefresh(void*, const RefreshMasks&) { ScriptEditorPane_Attach(); }

// The first script file of a drop.
const wchar_t* DroppedScript(const OpenList* list) {
  if (!list) return nullptr;
  for (const OpenListEntry& e : list->entries)
    if (e.type == OPENTYPE_SCRIPT) return e.path;
  return nullptr;
}

// Files dragged over the editor: a script file is taken, other files are not.
LRESULT OnDrop(HWND, OpenList* list, int, int, int mode) {
  switch (mode) {
    case DROP_MODE_OVER:
      return ScriptEditor_Window() && DroppedScript(list) ? kDropCursorAccept : kDropCursorRefused;
    case DROP_MODE_LEAVE:
      return 0;
    case DROP_MODE_QUERY:
      return 1;
    default:
      break;
  }
  if (const wchar_t* script = DroppedScript(list)) ScriptEditor_LoadFile(script);
  return 1;
}

}  // namespace

bool ScriptEditorPane_Attach() {
  FrameContext* context = Frame_GetContext();
  const int kind = EditorKind();
  DockWindow* tool = context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
  if (!tool || !tool->window) return false;
  if (HWND editor = ScriptEditor_Window()) return GetParent(editor) == tool->window;
  if (!ScriptEditor_Create(tool->window, HeaderBottom(tool->window))) return false;
  SetWindowSubclass(tool->window, &ToolWindowProc, kSubclassId, 0);
  return true;
}

HRESULT ScriptEditorPane_Start() {
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &OnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_started = true;
  g_dropKind = EditorKind();
  if (g_dropKind >= 0) g_previousDrop = FileDrop_SetPaneHandler(g_dropKind, &OnDrop);
  ScriptEditorPane_Attach();
  return S_OK;
}

void ScriptEditorPane_Stop() {
  if (!g_started) return;
  g_started = false;
  Refresh_Unregister(&OnRefresh, nullptr);
  if (g_dropKind >= 0) FileDrop_SetPaneHandler(g_dropKind, g_previousDrop);
  g_previousDrop = nullptr;
  g_dropKind = -1;
  if (HWND editor = ScriptEditor_Window()) DestroyWindow(editor);
}

HRESULT ScriptEditorPane_Toggle(CommandCall* call) {
  // Closing the open editor asks about its unsaved text first.
  if (ScriptEditor_Window() && !ScriptEditor_PromptSaveChanges()) return 1;
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_started) return hr;
  ScriptEditorPane_Attach();
  return hr;
}
