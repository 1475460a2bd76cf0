#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "framework/appprefs.h"
#include "interchange/aaf/aafimport.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/jobs/jobmanager.h"

namespace {

// The folder the last interchange file was chosen from, for the run.
wchar_t g_lastAafFolder[MAX_PATH];

// The last AAF folder when it still exists, else the user's documents.
void AafStartFolder(wchar_t* folder) {
  const DWORD attributes = g_lastAafFolder[0] ? GetFileAttributesW(g_lastAafFolder) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    lstrcpynW(folder, g_lastAafFolder, MAX_PATH);
    return;
  }
  folder[0] = 0;
  SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder);
}

void RememberAafFolder(const wchar_t* path) {
  lstrcpynW(g_lastAafFolder, path, MAX_PATH);
  wchar_t* slash = wcsrchr(g_lastAafFolder, L'\\');
  if (slash) *slash = 0;  // the folder, without its last backslash
  else g_lastAafFolder[0] = 0;
}

}  // namespace

// File > Import > AAF: the chosen interchange file's compositions become
// tracks after the current project's own (interchange/aaf/aafimport.h). The
// dialog starts where the last interchange file was chosen, else in the
// user's documents (not where another dialog was).
HRESULT FileCommand_ImportAaf(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  HWND owner = call->frame ? call->frame->frame : Frame_GetWindow();
  std::vector<wchar_t> chosen(MAX_PATH, 0);
  wchar_t start[MAX_PATH];
  AafStartFolder(start);
  const HRESULT picked =
      FileDialog_Choose(owner, FILEDIALOG_IMPORT_AAF, start[0] ? start : nullptr, chosen.data(), MAX_PATH);
  if (picked == QZ_E_CANCELLED) return 1;
  if (picked != S_OK) return picked;
  RememberAafFolder(chosen.data());
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  return AAFImport_Queue(chosen.data(), project, owner);
}
