#include "shell/files/bwfimportcommand.h"

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "interchange/bwf/bwfimport.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/bwfimportjob.h"
#include "shell/files/filedialog/filedialog.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

constexpr int kSelectionCapacity = 33280;
// The dialog's options, kept for the rest of the run.
BwfImportOptions g_options;

}  // namespace

HRESULT FileCommand_ImportBwf(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  HWND owner = call->frame ? call->frame->frame : Frame_GetWindow();
  std::vector<wchar_t> chosen(kSelectionCapacity, 0);
  BwfImportOptions options = g_options;
  const HRESULT picked = FileDialog_ChooseBwf(owner, chosen.data(), kSelectionCapacity, &options);
  if (picked == QZ_E_CANCELLED) return 1;
  if (picked != S_OK) return picked;
  g_options = options;
  const std::vector<std::wstring> paths = FileDialog_SplitSelection(chosen.data(), kSelectionCapacity);
  if (paths.empty()) return 1;
  options.rulerOffset = Project_GetRulerOffset(project);
  options.cursor = MainTimeline_Current && MainTimeline_Current->ctx ? TrackView_GetCursorTime(MainTimeline_Current->ctx) : 0;
  return BwfImport_Queue(project, paths, options, owner);
}
