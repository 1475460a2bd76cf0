#include "shell/transport/realtimerenderjob.h"

#include <algorithm>

#include "audio/hostmixerlive.h"
#include "audio/transportoperations.h"
#include "audio/transportview.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "shell/app/framemessages.h"
#include "shell/app/shellstrings.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/transport/realtimerender.h"

namespace {

constexpr DWORD kPollMs = 50;      // how often the worker looks at the render
constexpr int kWholePercent = 100;

enum : LONG {
  kStartPending = 0,  // the job's turn has not started the render yet
  kStarted = 1,       // its playback runs (or ran) into the file
  kStartFailed = 2,   // the start failed: the job ends with startResult
};

struct RealTimeRenderJobData {
  int64_t length;
  volatile LONG state;
  HRESULT startResult;
};

volatile LONG_PTR g_current = 0;  // the job of the render in hand

Job* Current() { return reinterpret_cast<Job*>(InterlockedCompareExchangePointer(
    reinterpret_cast<PVOID volatile*>(&g_current), nullptr, nullptr)); }

void ClearCurrent(Job* job) {
  InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_current), nullptr, job);
}

LONG StateOf(const RealTimeRenderJobData* d) {
  return InterlockedCompareExchange(const_cast<volatile LONG*>(&d->state), 0, 0);
}

// The job's turn, on the GUI thread: the render of the current project
// starts into the job's file. It runs behind the messages posted before it,
// so the jobs that ended before this one have been completed (a proxy
// attached, a render's window shown) when the playback starts. A job that
// is gone or cancelled meanwhile starts nothing.
LRESULT StartOnGuiThread(WPARAM argument) {
  Job* job = reinterpret_cast<Job*>(argument);
  if (!job || Current() != job) return 0;
  RealTimeRenderJobData* d = Job_Data<RealTimeRenderJobData>(job);
  if (job->flags & JOB_F_CANCELLED) return 0;
  QZPROJECT* project = App_CurrentProject;
  HRESULT hr = project ? RealTimeRender_Begin(project, Job_SubjectPath(job)) : E_UNEXPECTED;
  if (hr == S_OK) {
    d->length = Project_GetLength(project);
    InterlockedExchange(&d->state, kStarted);
    return 0;
  }
  d->startResult = FAILED(hr) ? hr : E_UNEXPECTED;
  InterlockedExchange(&d->state, kStartFailed);
  return 0;
}

// The worker hands the start to the GUI thread and waits for it, then for
// the render's end (playback stopped), showing how far it got; a cancel
// leaves the render for the completion on the GUI thread.
HRESULT RunOnWorker(Job* job) {
  RealTimeRenderJobData* d = Job_Data<RealTimeRenderJobData>(job);
  if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
  HWND frame = JobManager_GetFrameWindow();
  if (!frame || !PostMessageW(frame, FRAME_MSG_RUN_ON_GUI, reinterpret_cast<WPARAM>(job),
                              reinterpret_cast<LPARAM>(&StartOnGuiThread)))
    return E_UNEXPECTED;
  while (StateOf(d) == kStartPending) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    Sleep(kPollMs);
  }
  if (StateOf(d) == kStartFailed) return d->startResult;
  while (HostMixer_IsRealTimeRendering()) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    JobManager_SetJobValue(RealTimeRenderJob_Percent(TransportClient_GetPositionAs(nullptr), d->length));
    Sleep(kPollMs);
  }
  JobManager_SetJobValue(kWholePercent);
  return S_OK;
}

HRESULT RealTimeRenderJobProc(Job* job, int phase) {
  if (phase == JOB_PHASE_RUN) return RunOnWorker(job);
  ClearCurrent(job);
  // A take punched in while it played has ended with the play; the tracks
  // armed for it are armed no longer once the render is over.
  TransportView_DisarmAll();
  // Cancelled (running or still queued): the render ends here and its file goes.
  if (job->flags & JOB_F_CANCELLED) {
    RealTimeRender_Cancel();
    return QZ_E_CANCELLED;
  }
  return job->result;
}

void RealTimeRenderJobCleanup(Job* job) { ClearCurrent(job); }

}  // namespace

int RealTimeRenderJob_Percent(int64_t position, int64_t length) {
  if (length <= 0) return kWholePercent;
  const int64_t done = std::clamp<int64_t>(position, 0, length);
  return int((done * kWholePercent + length / 2) / length);
}

HRESULT RealTimeRenderJob_Queue(QZPROJECT* project, const wchar_t* path) {
  if (!project || !path || !*path || lstrlenW(path) >= kJobSubjectPathLength) return E_INVALIDARG;
  if (!JobManager_IsStarted()) return E_UNEXPECTED;
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(RealTimeRenderJobData));
  if (!job) return E_OUTOFMEMORY;
  job->flags = JOB_F_SUBJECTPATH;
  job->procedure = &RealTimeRenderJobProc;
  job->cleanup = &RealTimeRenderJobCleanup;
  job->titleStringId = IDS_JOB_RENDERING;
  lstrcpynW(Job_SubjectPath(job), path, kJobSubjectPathLength);
  RealTimeRenderJobData* d = Job_Data<RealTimeRenderJobData>(job);
  d->length = Project_GetLength(project);
  d->state = kStartPending;
  d->startResult = S_OK;
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_current), job);
  const HRESULT hr = JobManager_Queue(job);
  if (FAILED(hr)) {
    ClearCurrent(job);
    Job_Free(job);
  }
  return hr;
}

Job* RealTimeRenderJob_Current() { return Current(); }

BOOL RealTimeRenderJob_Cancel() {
  Job* job = Current();
  return job ? JobManager_CancelJob(job) : FALSE;
}
