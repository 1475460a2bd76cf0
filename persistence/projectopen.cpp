#include "persistence/projectsave.h"

#include "kernel/base/qzjobqueue.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/services/userquestions.h"
#include "model/core/projectlock.h"
#include "model/services/jobs.h"
#include "persistence/filestream.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr UINT IDS_JOB_OPEN_PROJECT = 45200;

struct OpenJob {
  const wchar_t* path;
  QZPROJECT* project;
  HRESULT result;
  ProjectFileJob progress;
  volatile LONG done;
};

HRESULT ReadInto(OpenJob* job, QZPROJECT* project) { return Project_ReadFromPath(job->path, project, &job->progress); }

// Runs on the job queue's thread.
void RunOpen(void* context) {
  auto* job = static_cast<OpenJob*>(context);
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) {
    job->result = E_OUTOFMEMORY;
  } else {
    Project_SetOwnerThread(project, GetCurrentThreadId());
    job->result = ReadInto(job, project);
    if (FAILED(job->result)) {
      Project_Destroy(project, TRUE, TRUE);
      project = nullptr;
    }
  }
  job->project = project;
  InterlockedExchange(&job->done, 1);
}

}  // namespace

HRESULT Project_ReadFromPath(const wchar_t* path, QZPROJECT* project, ProjectFileJob* progress) {
  if (!path || !project) return E_POINTER;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  IQzFileStream stream(file);
  HRESULT hr = S_OK;
  BOOL featuresLeftOut = FALSE;
  {
    // The project is not visible to anyone else until the open is over.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = Project_ReadFile(file, &stream, project, 0, progress, path, &featuresLeftOut, nullptr, FALSE);
    // The video tracks' nesting is known only once every track is read: the
    // tree the engine composites through follows it from the start.
    if (SUCCEEDED(hr)) Project_UpdateCompositingHierarchy(project);
  }
  CloseHandle(file);
  // What the read left out is not saved again: the user hears of it.
  if (SUCCEEDED(hr) && featuresLeftOut)
    QzErrorHandler_DetailsAddString(QZ_S_FEATURESNOTLOADED, QzGetString(nullptr, IDS_FEATURES_NOT_LOADED));
  // What the read told of goes with the job to the thread that shows it.
  if (progress) progress->details = QzErrorHandler_DetailsTakeWithCodes();
  return hr;
}

void ProjectFileJob_GiveDetails(const std::vector<QzErrorDetail>& lines) {
  for (const QzErrorDetail& line : lines) QzErrorHandler_DetailsAddString(line.code, line.text.c_str());
}

HRESULT Project_OpenFromPath(const wchar_t* path, QZPROJECT** project, BOOL showError, int* damagedLeftOut) {
  if (damagedLeftOut) *damagedLeftOut = 0;
  if (!project) return E_POINTER;
  *project = nullptr;
  if (!path || !path[0]) return E_INVALIDARG;
  OpenJob job{};
  job.path = path;
  HRESULT hr = QzJobQueue_Post(IDS_JOB_OPEN_PROJECT, RunOpen, &job);
  if (FAILED(hr)) return hr;
  while (!job.done) {
    JobManager_WaitIdle();
    // Without a job manager the queue is drained here.
    if (!job.done && QzJobQueue_RunPending(1) == 0) Sleep(1);
  }
  hr = job.result;
  ProjectFileJob_GiveDetails(job.progress.details);
  if (SUCCEEDED(hr)) {
    // The caller's thread owns the project from now on.
    Project_SetOwnerThread(job.project, GetCurrentThreadId());
    *project = job.project;
    if (damagedLeftOut) *damagedLeftOut = job.progress.damagedLeftOut;
    if (showError && job.progress.damagedLeftOut > 0)
      ModelQuestions_ShowError(MB_OK | MB_ICONWARNING, IDS_PROJECT_DAMAGED_LEFT_OUT, QZ_E_NOTPROJECTFILE, path);
    return job.progress.missingMedia ? QZ_S_MEDIAMISSING : S_OK;
  }
  if (showError && hr != QZ_E_CANCELLED) ModelQuestions_ShowError(MB_OK | MB_ICONERROR, IDS_PROJECT_OPEN_FAILED, hr, path);
  return hr;
}
