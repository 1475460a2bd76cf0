#include "shell/files/bwfimportcommand.h"

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "interchange/bwf/bwfimport.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "shell/app/framecontext.h"
#include "shell/app/questionbox.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog.h"
#include "shell/jobs/jobmanager.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewrange.h"
#include "timeline/view/trackviewselection.h"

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
  const HRESULT picked = FileDialog_Choose(owner, FILEDIALOG_IMPORT_BWF, nullptr, chosen.data(), kSelectionCapacity);
  if (picked == QZ_E_CANCELLED) return 1;
  if (picked != S_OK) return picked;
  const std::vector<std::wstring> paths = FileDialog_SplitSelection(chosen.data(), kSelectionCapacity);
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  BwfImportOptions options = g_options;
  options.rulerOffset = Project_GetRulerOffset(project);
  options.cursor = MainTimeline_Current && MainTimeline_Current->ctx ? TrackView_GetCursorTime(MainTimeline_Current->ctx) : 0;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const BwfImportPlan plan = BwfImport_Plan(paths, options);
  SetCursor(previous);
  if (plan.missingTime) return E_FAIL;  // a bext chunk without its time stamp: nothing is placed
  if (plan.broadcastWaveFiles == 0) {
    App_AskQuestion(owner, IDS_BWF_NONE, MB_OK | MB_ICONERROR);
    return 1;
  }
  if (plan.added == 0) {
    App_AskQuestion(owner, IDS_BWF_NONE_PLACED, MB_OK | MB_ICONERROR);
    return 1;
  }
  if (plan.datesDiffer && App_AskQuestion(owner, IDS_BWF_DATES_DIFFER, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 1;
  if (plan.cutOrLeftOut && App_AskQuestion(owner, IDS_BWF_CUT_OR_SKIPPED, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 1;
  // The new tracks go after the focused one; the last of them takes the focus
  // and the cursor moves to the end of what came in.
  TrackViewContext* view = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  int insertIndex = -1;
  if (view && Project_GetTrackCount(project) > 0) {
    const int focused = TrackView_GetFocusTrack(view);
    if (focused >= 0 && focused < Project_GetTrackCount(project)) insertIndex = focused + 1;
  }
  QZTRACK* last = nullptr;
  const HRESULT hr = BwfImport_Apply(project, plan, options.arrangement == kBwfAcrossTracks, insertIndex, &last);
  if (FAILED(hr) || hr == 1 || !view) return hr;
  if (last) {
    const int index = Project_FindTrackIndex(project, last);
    if (index >= 0) {
      view->focusTrack = index;
      TrackView_SelectOnlyTrack(view, index);
    }
  }
  TrackView_MoveCursor(view, plan.end, 0);
  TrackView_EnsureCursorVisible(view, 0);
  return hr;
}
