#include "shell/files/projectfilejobs.h"

#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "persistence/projectbackup.h"
#include "persistence/projectsave.h"
#include "render/projectmediacopy.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/shellstrings.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr LONG kFileJobFlags = JOB_F_MODAL | JOB_F_BUSYOVERLAY | JOB_F_SUBJECTPATH | JOB_F_NEWBATCH;

volatile LONG g_workerRuns = 0;

// What the waiting GUI thread hears back.
struct Outcome {
  HRESULT result = E_PENDING;
  BOOL missingMedia = FALSE;
  int damagedLeftOut = 0;
  std::vector<QzErrorDetail> details;  // the open's error details, from the worker
  volatile LONG done = 0;
};

enum class FileJobKind { kOpen, kSave, kCopyMedia };

struct FileJobData {
  FileJobKind kind;
  QZPROJECT* project;
  int saveMode;
  BOOL keepBackup;  // the replaced file becomes "<path>.bak"
  DWORD guiThread;
  Outcome* outcome;
  std::vector<ProjectMediaCopyItem>* copies;  // kCopyMedia: the files, on the waiter's stack  // lives on the waiter's stack until done is set
};

void ReportProgress(void*, int percent) { JobManager_SetJobValue(percent); }
BOOL IsCancelled(void*) { return JobManager_IsCancelled(); }

HRESULT FileJobProcedure(Job* job, int phase) {
  FileJobData* data = Job_Data<FileJobData>(job);
  if (phase == JOB_PHASE_COMPLETE) {
    data->outcome->result = (job->flags & JOB_F_CANCELLED) && SUCCEEDED(job->result) ? QZ_E_CANCELLED : job->result;
    // The kept file takes the backup's name only once the new one is in place.
    if (data->kind == FileJobKind::kSave && data->keepBackup) {
      if (data->outcome->result == S_OK)
        ProjectBackup_Promote(Job_SubjectPath(job));
      else
        ProjectBackup_Discard(Job_SubjectPath(job));
    }
    InterlockedExchange(&data->outcome->done, 1);
    // The command that waits reports a failure in its own error box; the job
    // manager shows none and keeps no failure of its own for it.
    return S_OK;
  }
  InterlockedIncrement(&g_workerRuns);
  ProjectFileJob progress{&ReportProgress, &IsCancelled, nullptr, FALSE, 0};
  const wchar_t* path = Job_SubjectPath(job);
  // Any success is plain success here: the job manager takes other success
  // codes (media missing) as a request to run the job again.
  if (data->kind == FileJobKind::kSave) {
    if (data->keepBackup) ProjectBackup_KeepPrevious(path);
    const HRESULT saved = Project_SaveToPath(data->project, path, data->saveMode, &progress, FALSE);
    return SUCCEEDED(saved) ? S_OK : saved;
  }
  if (data->kind == FileJobKind::kCopyMedia) {
    const ProjectMediaCopyProgress copying{&ReportProgress, &IsCancelled, nullptr};
    const HRESULT copied = ProjectMediaCopy_CopyFiles(data->copies, path, &copying, &data->outcome->damagedLeftOut);
    return SUCCEEDED(copied) ? S_OK : copied;
  }
  // The new project belongs to this thread while it is read, and then back to the GUI thread.
  Project_SetOwnerThread(data->project, GetCurrentThreadId());
  const HRESULT hr = Project_ReadFromPath(path, data->project, &progress);
  Project_SetOwnerThread(data->project, data->guiThread);
  data->outcome->missingMedia = progress.missingMedia;
  data->outcome->damagedLeftOut = progress.damagedLeftOut;
  data->outcome->details = std::move(progress.details);
  return SUCCEEDED(hr) ? S_OK : hr;
}

// Queues the job and pumps until it has been completed: the job's result, or
// S_FALSE when no job manager runs (the caller then does the work itself).
HRESULT RunAsJob(FileJobKind kind, QZPROJECT* project, const wchar_t* path, int saveMode, BOOL keepBackup, UINT titleId,
                 Outcome* outcome, std::vector<ProjectMediaCopyItem>* copies = nullptr) {
  if (!JobManager_IsStarted()) return S_FALSE;
  if (lstrlenW(path) >= kJobSubjectPathLength) return E_INVALIDARG;
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(FileJobData));
  if (!job) return E_OUTOFMEMORY;
  job->flags = kFileJobFlags;
  job->procedure = &FileJobProcedure;
  job->titleStringId = titleId;
  lstrcpynW(Job_SubjectPath(job), path, kJobSubjectPathLength);
  *Job_Data<FileJobData>(job) = FileJobData{kind, project, saveMode, keepBackup, GetCurrentThreadId(), outcome, copies};
  const HRESULT queued = JobManager_Queue(job);
  if (FAILED(queued)) {
    Job_Free(job);
    return queued == E_UNEXPECTED ? S_FALSE : queued;
  }
  while (!outcome->done) {
    JobManager_WaitIdle(TRUE);
    if (!outcome->done) {
      // The completion comes as a message to the frame.
      IdleLoop_RunStep();
      if (!outcome->done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  return outcome->result;
}

}  // namespace

HRESULT ProjectFileJobs_Save(QZPROJECT* project, const wchar_t* path, int saveMode, BOOL keepBackup) {
  if (!project || !path || !path[0]) return E_INVALIDARG;
  Outcome outcome;
  const HRESULT hr = RunAsJob(FileJobKind::kSave, project, path, saveMode, keepBackup, IDS_JOB_SAVING_PROJECT, &outcome);
  if (hr != S_FALSE) return hr;
  if (keepBackup) ProjectBackup_KeepPrevious(path);
  const HRESULT saved = Project_SaveToPath(project, path, saveMode, nullptr, FALSE);
  if (keepBackup) {
    if (saved == S_OK)
      ProjectBackup_Promote(path);
    else
      ProjectBackup_Discard(path);
  }
  return saved;
}

HRESULT ProjectFileJobs_Open(const wchar_t* path, QZPROJECT** opened, int* damagedLeftOut) {
  if (damagedLeftOut) *damagedLeftOut = 0;
  if (!opened) return E_POINTER;
  *opened = nullptr;
  if (!path || !path[0]) return E_INVALIDARG;
  if (!JobManager_IsStarted()) return Project_OpenFromPath(path, opened, FALSE, damagedLeftOut);
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) return E_OUTOFMEMORY;
  Outcome outcome;
  HRESULT hr = RunAsJob(FileJobKind::kOpen, project, path, 0, FALSE, IDS_JOB_OPENING_PROJECT, &outcome);
  // The read's details are shown by the boxes of this thread.
  ProjectFileJob_GiveDetails(outcome.details);
  if (hr == S_FALSE) {
    Project_Destroy(project, TRUE, TRUE);
    return Project_OpenFromPath(path, opened, FALSE, damagedLeftOut);
  }
  if (FAILED(hr)) {
    Project_Destroy(project, TRUE, TRUE);
    return hr;
  }
  *opened = project;
  if (damagedLeftOut) *damagedLeftOut = outcome.damagedLeftOut;
  return outcome.missingMedia ? QZ_S_MEDIAMISSING : S_OK;
}

HRESULT ProjectFileJobs_CopyMedia(const wchar_t* folder, std::vector<ProjectMediaCopyItem>* items, int* renamed) {
  if (renamed) *renamed = 0;
  if (!folder || !folder[0] || !items) return E_INVALIDARG;
  if (items->empty()) return S_OK;
  Outcome outcome;
  const HRESULT hr =
      RunAsJob(FileJobKind::kCopyMedia, nullptr, folder, 0, FALSE, IDS_JOB_COPYING_MEDIA, &outcome, items);
  if (hr != S_FALSE) {
    if (renamed) *renamed = outcome.damagedLeftOut;
    return hr;
  }
  return ProjectMediaCopy_CopyFiles(items, folder, nullptr, renamed);
}

LONG ProjectFileJobs_WorkerRuns() { return g_workerRuns; }
