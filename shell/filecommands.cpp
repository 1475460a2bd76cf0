// The File menu's commands: new, open, close, save, save as, exit and
// cancelling the running job.
#include <string>

#include "framework/appprefs.h"
#include "kernel/qzresult.h"
#include "shell/commandhandlers.h"
#include "shell/filedialog.h"
#include "shell/frame.h"
#include "shell/jobmanager.h"
#include "shell/projectfiles.h"
#include "shell/recentfiles.h"

namespace {

HWND FrameWindow(CommandCall* call) { return call->frame ? call->frame->frame : Frame_GetWindow(); }

}  // namespace

HRESULT FileCommand_Cancel(CommandCall*) {
  JobManager_CancelCurrent();
  JobManager_WaitIdle(FALSE);
  return S_OK;
}

HRESULT FileCommand_New(CommandCall* call) {
  call->errorContext = CMDERR_NEW_OR_CLOSE;
  // The New Project dialog comes with the project properties; the new
  // project takes the default settings.
  return App_NewProject(TRUE);
}

HRESULT FileCommand_Close(CommandCall* call) {
  call->errorContext = CMDERR_NEW_OR_CLOSE;
  return App_NewProject(TRUE);
}

BOOL FileCommand_IsLegacyPathBehavior() { return g_appPrefs.editing.legacyPathBehavior != 0; }

HRESULT FileCommand_NewQuick(CommandCall* call) {
  if (!g_appPrefs.editing.legacyPathBehavior) return 1;
  return FileCommand_Close(call);
}

HRESULT FileCommand_Open(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  wchar_t path[MAX_PATH];
  const HRESULT chosen = FileDialog_Choose(call->frame ? call->frame->frame : Frame_GetWindow(),
                                           FILEDIALOG_OPEN_PROJECT, g_appPrefs.editing.lastProjectFolder, path,
                                           MAX_PATH);
  if (chosen != S_OK) return chosen;
  const HRESULT hr = App_OpenProjectFile(path);
  call->extraText = App_LastFileOperationPath();
  if (SUCCEEDED(hr) && hr != 1) {
    RecentFiles_Add(FrameWindow(call), path);
    lstrcpynW(g_appPrefs.editing.lastProjectFolder, App_LastFileOperationPath(), MAX_PATH);
    wchar_t* slash = wcsrchr(g_appPrefs.editing.lastProjectFolder, L'\\');
    if (slash) *slash = 0;
  }
  return hr;
}

HRESULT FileCommand_Save(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  const HRESULT hr = App_SaveProject();
  call->extraText = App_LastFileOperationPath();
  if (hr == S_OK) RecentFiles_Add(FrameWindow(call), App_LastFileOperationPath());
  return hr;
}

HRESULT FileCommand_SaveAs(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  const HRESULT hr = App_SaveProjectAsChosen();
  call->extraText = App_LastFileOperationPath();
  if (hr == S_OK) RecentFiles_Add(FrameWindow(call), App_LastFileOperationPath());
  return hr;
}

HRESULT FileCommand_OpenRecent(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  const std::wstring path = RecentFiles_Get(static_cast<int>(call->id - kRecentFilesFirstCommand));
  if (path.empty()) return 1;
  const HRESULT hr = RecentFiles_Open(FrameWindow(call), static_cast<int>(call->id - kRecentFilesFirstCommand));
  call->extraText = App_LastFileOperationPath();
  return hr;
}

HRESULT FileCommand_Exit(CommandCall* call) {
  HWND frame = call->frame ? call->frame->frame : Frame_GetWindow();
  if (!frame) return 1;
  PostMessageW(frame, WM_CLOSE, 0, 0);
  return S_OK;
}
