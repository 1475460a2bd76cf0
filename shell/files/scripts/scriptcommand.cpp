// Tools > Run Script: the user chooses a script file, which runs at once;
// a failing script's line and the engine's text reach the error box.
#include "scripting/host.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog/filedialog.h"

namespace {

wchar_t g_scriptPath[MAX_PATH];  // the error box's subject: the script run last
constexpr int kLastScriptFolderMetric = 10693;  // the folder of the script run last, kept between runs

}  // namespace

HRESULT FileCommand_RunScript(CommandCall* call) {
  call->errorContext = CMDERR_SCRIPTS;
  wchar_t path[MAX_PATH] = {};
  // The dialog starts at the script run last, or in its folder from an earlier session.
  wchar_t start[MAX_PATH] = {};
  if (g_scriptPath[0]) lstrcpynW(start, g_scriptPath, MAX_PATH);
  else FileDialog_StoredFolder(kLastScriptFolderMetric, start);
  const HRESULT chosen = FileDialog_Choose(call->frame ? call->frame->frame : Frame_GetWindow(), FILEDIALOG_RUN_SCRIPT,
                                           start[0] ? start : nullptr, path, MAX_PATH);
  if (chosen != S_OK) return chosen;
  lstrcpynW(g_scriptPath, path, MAX_PATH);
  FileDialog_RememberFolder(kLastScriptFolderMetric, path);
  call->extraText = g_scriptPath;
  return ScriptingHost_RunScriptPath(path, L"");
}
