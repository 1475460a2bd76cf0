// Tools > Run Script: the user chooses a script file, which runs at once;
// a failing script's line and the engine's text reach the error box.
#include "scripting/host.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog.h"

namespace {

wchar_t g_scriptPath[MAX_PATH];  // the error box's subject: the script run last

}  // namespace

HRESULT FileCommand_RunScript(CommandCall* call) {
  call->errorContext = CMDERR_SCRIPTS;
  wchar_t path[MAX_PATH] = {};
  const HRESULT chosen = FileDialog_Choose(call->frame ? call->frame->frame : Frame_GetWindow(), FILEDIALOG_RUN_SCRIPT,
                                           g_scriptPath[0] ? g_scriptPath : nullptr, path, MAX_PATH);
  if (chosen != S_OK) return chosen;
  lstrcpynW(g_scriptPath, path, MAX_PATH);
  call->extraText = g_scriptPath;
  return ScriptingHost_RunScriptPath(path, L"");
}
