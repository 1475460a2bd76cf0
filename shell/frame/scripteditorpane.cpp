/*
 * Keeps the script editor as a child of its tool window, below the header. Start registers a
 * refresh receiver, and each refresh calls Attach, which creates the editor once the tool window
 * is open. A subclass on that tool window then resizes the editor, passes the focus on and asks
 * about unsaved text before closing. Stop ends the receiver and destroys the editor.
 */
#include "shell/frame/scripteditorpane.h"

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "scripting/editor/scripteditor.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/layouts/windowset.h"

namespace {

constexpr UINT_PTR kScriptEditorPaneSubclassId = 0x53435245;  // keeps the editor filling its tool window

bool g_scriptEditorPaneStarted = false;

// The kind is found through its View command instead of a fixed number; -1 makes Attach answer
// false.
int EditorKind() {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == CMD_VIEW_SCRIPT_EDIT) return kind;
  return -1;
}

int ScriptEditorPaneHeaderBottom(HWND tool) { return ToolWindow_LayoutHeader(tool, nullptr, 0).header.bottom; }

LRESULT CALLBACK ScriptEditorPaneToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  HWND editor = ScriptEditor_Window();
  // Messages may arrive when the editor is gone or sits under another parent; then the default
  // handling applies.
  const bool ours = editor && GetParent(editor) == window;
  switch (message) {
    case WM_SIZE:
      if (ours) ScriptEditor_Fit(ScriptEditorPaneHeaderBottom(window));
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
      RemoveWindowSubclass(window, &ScriptEditorPaneToolWindowProc, kScriptEditorPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void ScriptEditorPaneOnRefresh(void*, const RefreshMasks&) { ScriptEditorPane_Attach(); }

}  // namespace

bool ScriptEditorPane_Attach() {
  FrameContext* context = Frame_GetContext();
  const int kind = EditorKind();
  DockWindow* tool = context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
  if (!tool || !tool->window) return false;
  // There is one editor at a time. If it exists, this only reports whether it sits in this tool
  // window, so repeated refreshes create nothing.
  if (HWND editor = ScriptEditor_Window()) return GetParent(editor) == tool->window;
  if (!ScriptEditor_Create(tool->window, ScriptEditorPaneHeaderBottom(tool->window))) return false;
  SetWindowSubclass(tool->window, &ScriptEditorPaneToolWindowProc, kScriptEditorPaneSubclassId, 0);
  return true;
}

HRESULT ScriptEditorPane_Start() {
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &ScriptEditorPaneOnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_scriptEditorPaneStarted = true;
  ScriptEditorPane_Attach();
  return S_OK;
}

void ScriptEditorPane_Stop() {
  // Makes a stop without a successful start, or a second stop, do nothing.
  if (!g_scriptEditorPaneStarted) return;
  g_scriptEditorPaneStarted = false;
  Refresh_Unregister(&ScriptEditorPaneOnRefresh, nullptr);
  if (HWND editor = ScriptEditor_Window()) DestroyWindow(editor);
}

// 1 equals S_FALSE, a success code, so a FAILED test does not catch a command the editor did not
// take.
HRESULT ScriptEditorPane_RunScript(CommandCall* call) { return ScriptEditor_TakesRunCommand(call->id) ? S_OK : 1; }

HRESULT ScriptEditorPane_Toggle(CommandCall* call) {
  // Closing the open editor asks about its unsaved text first.
  if (ScriptEditor_Window() && !ScriptEditor_PromptSaveChanges()) return 1;
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_scriptEditorPaneStarted) return hr;
  ScriptEditorPane_Attach();
  return hr;
}
