#include "shell/files/bwfimportjob.h"

#include <new>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "model/services/importfollowup.h"
#include "model/services/jobs.h"
#include "shell/app/questionbox.h"
#include "model/core/track.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr UINT kBwfOpenFailedText = 22;  // An error occurred while opening %s.

struct BwfJob {
  QZPROJECT* project = nullptr;
  std::vector<std::wstring> paths;
  BwfImportOptions options;
  HWND owner = nullptr;
  BwfImportPlan plan;  // what the worker read
};

bool BwfJobCancelled(void*) { return ModelJob_IsCancelled() != FALSE; }
void BwfJobProgress(void*, int percent) { ModelJob_SetProgress(percent); }

HRESULT BwfReadWork(void* context) {
  BwfJob* job = static_cast<BwfJob*>(context);
  BwfPlanControl control;
  control.cancelled = &BwfJobCancelled;
  control.progress = &BwfJobProgress;
  job->plan = BwfImport_Plan(job->paths, job->options, &control);
  return job->plan.cancelled ? QZ_E_CANCELLED : S_OK;
}

// What was read placed in the project after the questions: the new tracks
// go after the focused one, the last of them takes the focus and the cursor
// moves to the end of what came in. 1 when nothing was imported.
HRESULT PlaceFiles(const BwfJob& job) {
  QZPROJECT* project = job.project;
  const BwfImportPlan& plan = job.plan;
  if (plan.cancelled) return QZ_E_CANCELLED;
  if (plan.missingTime) return E_FAIL;  // a bext chunk without its time stamp: nothing is placed
  if (plan.broadcastWaveFiles == 0) {
    App_AskQuestion(job.owner, IDS_BWF_NONE, MB_OK | MB_ICONERROR);
    return 1;
  }
  if (plan.added == 0) {
    App_AskQuestion(job.owner, IDS_BWF_NONE_PLACED, MB_OK | MB_ICONERROR);
    return 1;
  }
  if (plan.datesDiffer && App_AskQuestion(job.owner, IDS_BWF_DATES_DIFFER, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 1;
  if (plan.cutOrLeftOut && App_AskQuestion(job.owner, IDS_BWF_CUT_OR_SKIPPED, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return 1;
  TrackViewContext* view = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  int insertIndex = -1;
  if (view && Project_GetTrackCount(project) > 0) {
    const int focused = TrackView_GetFocusTrack(view);
    if (focused >= 0 && focused < Project_GetTrackCount(project)) insertIndex = focused + 1;
  }
  QZTRACK* last = nullptr;
  const HRESULT hr = BwfImport_Apply(project, plan, job.options.arrangement == kBwfAcrossTracks, insertIndex, &last);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  if (FAILED(hr) || hr == 1) return hr;
  Import_FollowUp(project, job.paths[0].c_str());
  if (!view) return hr;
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

void ReportBwf(const BwfJob& job, HRESULT hr) {
  if (!FAILED(hr) || hr == QZ_E_CANCELLED || !job.owner) return;
  QzErrorHandler_MsgBox(job.owner, MB_ICONERROR, kBwfOpenFailedText, hr, job.paths.empty() ? L"" : job.paths[0].c_str(), 0);
}

void PlaceFilesDone(void* context, HRESULT result) {
  BwfJob* job = static_cast<BwfJob*>(context);
  // The project the files were read for is placed into only while it is still the current one.
  if (result != QZ_E_CANCELLED && job->project == App_CurrentProject) ReportBwf(*job, PlaceFiles(*job));
  delete job;
}

}  // namespace

HRESULT BwfImport_Queue(QZPROJECT* project, const std::vector<std::wstring>& paths, const BwfImportOptions& options,
                        HWND owner) {
  if (!project) return E_POINTER;
  if (paths.empty() || paths[0].size() >= MAX_PATH) return E_INVALIDARG;
  BwfJob* job = new (std::nothrow) BwfJob;
  if (!job) return E_OUTOFMEMORY;
  job->project = project;
  job->paths = paths;
  job->options = options;
  job->owner = owner;
  const HRESULT hr = JobManager_QueueTitled(BwfReadWork, PlaceFilesDone, job, IDS_JOB_IMPORTING_BWF, paths[0].c_str());
  if (hr == S_FALSE) {
    // No job manager: the import runs now.
    job->plan = BwfImport_Plan(job->paths, job->options);
    const HRESULT placed = PlaceFiles(*job);
    delete job;
    return placed;
  }
  if (FAILED(hr)) delete job;
  return hr;
}
