#include "shell/files/projectloadjob.h"

#include <new>
#include <utility>
#include <vector>

#include "interchange/open/recentfiles.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "shell/app/framecontext.h"
#include "shell/app/shellstrings.h"
#include "shell/files/projectfiles.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr LONG kLoadJobFlags = JOB_F_MODAL | JOB_F_BUSYOVERLAY | JOB_F_SUBJECTPATH | JOB_F_NEWBATCH;

volatile LONG g_workerReads = 0;  // reads done on a thread other than the one that queued them

// What the read on the worker hands the GUI phase.
struct LoadState {
  // The fresh project: the worker's while it reads, the GUI thread's before
  // and after; nothing else sees it until it becomes the current project.
  QZPROJECT* project = nullptr;
  DWORD guiThread = 0;
  BOOL missingMedia = FALSE;
  int damagedLeftOut = 0;
  std::vector<QzErrorDetail> details;  // the read's error details, for this thread's boxes
  bool holdsMedia = false;             // media may not be purged until the load has ended
  bool followed = false;               // jobs are queued behind the load
};

struct LoadJobData {
  LoadState* state;
};

LoadState& StateOf(Job* job) { return *Job_Data<LoadJobData>(job)->state; }

void ReportLoadProgress(void*, int percent) { JobManager_SetJobValue(percent); }
BOOL IsLoadCancelled(void*) { return JobManager_IsCancelled(); }

void LetMediaGo(LoadState& state) {
  if (!state.holdsMedia) return;
  state.holdsMedia = false;
  Media_EndOperation();
}

HRESULT Read(Job* job, LoadState& state) {
  ProjectFileJob progress{&ReportLoadProgress, &IsLoadCancelled, nullptr, FALSE, 0};
  if (GetCurrentThreadId() != state.guiThread) InterlockedIncrement(&g_workerReads);
  Project_SetOwnerThread(state.project, GetCurrentThreadId());
  const HRESULT hr = Project_ReadFromPath(Job_SubjectPath(job), state.project, &progress);
  Project_SetOwnerThread(state.project, state.guiThread);
  state.missingMedia = progress.missingMedia;
  state.damagedLeftOut = progress.damagedLeftOut;
  state.details = std::move(progress.details);
  // Any success is plain success to the job manager (media missing is told apart here).
  return SUCCEEDED(hr) ? S_OK : hr;
}

// The GUI phase: the read project becomes the current one, or goes.
HRESULT Complete(Job* job, LoadState& state) {
  const HRESULT read = (job->flags & JOB_F_CANCELLED) && SUCCEEDED(job->result) ? QZ_E_CANCELLED : job->result;
  LetMediaGo(state);
  ProjectFileJob_GiveDetails(state.details);
  QZPROJECT* project = std::exchange(state.project, nullptr);
  if (FAILED(read)) {
    Project_Destroy(project, TRUE, TRUE);
    return read;
  }
  wchar_t full[MAX_PATH];
  lstrcpynW(full, Job_SubjectPath(job), MAX_PATH);
  const HRESULT opened = App_AdoptOpenedProject(project, full, state.missingMedia ? QZ_S_MEDIAMISSING : S_OK,
                                                state.damagedLeftOut);
  // Kept at the missing-media question: nothing failed unless jobs behind it must go.
  if (opened == QZ_E_CANCELLED && !state.followed) return 1;
  if (FAILED(opened)) return opened;
  RecentFiles_Add(Frame_GetWindow(), full);
  return S_OK;
}

HRESULT LoadJobProc(Job* job, int phase) {
  LoadState& state = StateOf(job);
  return phase == JOB_PHASE_RUN ? Read(job, state) : Complete(job, state);
}

// A job freed without its GUI phase (the program ended first) takes its project along.
void LoadJobCleanup(Job* job) {
  LoadState* state = Job_Data<LoadJobData>(job)->state;
  if (!state) return;
  LetMediaGo(*state);
  if (state->project) Project_Destroy(state->project, TRUE, TRUE);
  delete state;
  Job_Data<LoadJobData>(job)->state = nullptr;
}

}  // namespace

HRESULT ProjectLoadJob_Queue(const wchar_t* path, BOOL followed) {
  if (!JobManager_IsStarted()) return E_UNEXPECTED;
  wchar_t full[MAX_PATH];
  const HRESULT prepared = App_PrepareProjectOpen(path, full);
  if (prepared != S_OK) return prepared;
  if (lstrlenW(full) >= kJobSubjectPathLength) return E_INVALIDARG;
  auto* state = new (std::nothrow) LoadState;
  if (!state) return E_OUTOFMEMORY;
  state->guiThread = GetCurrentThreadId();
  state->followed = followed != FALSE;
  state->project = Project_Create(TRUE, 0);
  Job* job = state->project ? Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(LoadJobData))
                            : nullptr;
  if (!job) {
    if (state->project) Project_Destroy(state->project, TRUE, TRUE);
    delete state;
    return E_OUTOFMEMORY;
  }
  job->flags = kLoadJobFlags;
  job->procedure = &LoadJobProc;
  job->cleanup = &LoadJobCleanup;
  job->titleStringId = IDS_JOB_OPENING_PROJECT;
  job->errorOperation = static_cast<int32_t>(IDS_PROJECT_OPEN_FAILED);
  lstrcpynW(Job_SubjectPath(job), full, kJobSubjectPathLength);
  Job_Data<LoadJobData>(job)->state = state;
  // Media must not be purged while the project's records are being read.
  Media_BeginOperation();
  state->holdsMedia = true;
  const HRESULT queued = JobManager_Queue(job);
  if (FAILED(queued)) Job_Free(job);
  return queued;
}

LONG ProjectLoadJob_WorkerReads() { return g_workerReads; }
