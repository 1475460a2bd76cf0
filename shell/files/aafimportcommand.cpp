#include <vector>

#include "framework/appprefs.h"
#include "interchange/aaf/aafimport.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/jobs/jobmanager.h"

// File > Import > AAF: the chosen interchange file's compositions become
// tracks after the current project's own (interchange/aaf/aafimport.h).
HRESULT FileCommand_ImportAaf(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  HWND owner = call->frame ? call->frame->frame : Frame_GetWindow();
  std::vector<wchar_t> chosen(MAX_PATH, 0);
  const HRESULT picked = FileDialog_Choose(owner, FILEDIALOG_IMPORT_AAF, nullptr, chosen.data(), MAX_PATH);
  if (picked == QZ_E_CANCELLED) return 1;
  if (picked != S_OK) return picked;
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  return AAFImport_Queue(chosen.data(), project, owner);
}
