#include "shell/transport/realtimerenderjob.h"

#include <algorithm>

#include "audio/hostmixerlive.h"
#include "audio/transportoperations.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "shell/app/shellstrings.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/transport/realtimerender.h"

namespace {

constexpr DWORD kPollMs = 50;      // how often the worker looks at the render
constexpr int kWholePercent = 100;
// The worker's answer that hands the job to the GUI thread for a step, after
// which it is queued first again.
constexpr HRESULT kGuiStep = QZ_S_MEDIAMISSING;

struct RealTimeRenderJobData {
  int64_t length;
  LONG started;  // the render's playback was started (on the GUI thread)
};

volatile LONG_PTR g_current = 0;  // the job of the render in hand

Job* Current() { return reinterpret_cast<Job*>(InterlockedCompareExchangePointer(
    reinterpret_cast<PVOID volatile*>(&g_current), nullptr, nullptr)); }

void ClearCurrent(Job* job) {
  InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_current), nullptr, job);
}

// The worker waits for the render's end (playback stopped), showing how far
// it got; a cancel leaves the render for the completion on the GUI thread.
HRESULT RunOnWorker(Job* job) {
  const RealTimeRenderJobData* d = Job_Data<RealTimeRenderJobData>(job);
  if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
  // The render starts on the GUI thread when the job's turn comes.
  if (!InterlockedCompareExchange(const_cast<LONG*>(&d->started), 0, 0)) return kGuiStep;
  while (HostMixer_IsRealTimeRendering()) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    JobManager_SetJobValue(RealTimeRenderJob_Percent(TransportClient_GetPositionAs(nullptr), d->length));
    Sleep(kPollMs);
  }
  JobManager_SetJobValue(kWholePercent);
  return S_OK;
}

// The job's turn: the render of the current project starts into the job's
// file, which its length then measures.
HRESULT StartOnGuiThread(Job* job) {
  RealTimeRenderJobData* d = Job_Data<RealTimeRenderJobData>(job);
  QZPROJECT* project = App_CurrentProject;
  if (!project) return E_UNEXPECTED;
  const HRESULT hr = RealTimeRender_Begin(project, Job_SubjectPath(job));
  if (hr != S_OK) return FAILED(hr) ? hr : E_UNEXPECTED;
  d->length = Project_GetLength(project);
  InterlockedExchange(&d->started, 1);
  return S_OK;
}

HRESULT RealTimeRenderJobProc(Job* job, int phase) {
  if (phase == JOB_PHASE_RUN) return RunOnWorker(job);
  if (job->result == kGuiStep && !(job->flags & JOB_F_CANCELLED)) {
    const HRESULT started = StartOnGuiThread(job);
    if (SUCCEEDED(started)) return started;
    ClearCurrent(job);
    return started;
  }
  ClearCurrent(job);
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
  d->started = 0;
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
