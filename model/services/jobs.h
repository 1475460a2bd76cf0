// What the model asks of the job manager and the idle loop: one idle step,
// running the queued jobs until none is pending, and queuing a modal job. The shell implements it;
// start-up installs it.
#pragma once

#include <windows.h>

// A model job: `work` runs on the job manager's worker, then `done` on the GUI
// thread with the work's result (QZ_E_CANCELLED when the job was discarded
// before or while it ran). `done` is called exactly once and frees `context`.
typedef HRESULT (*ModelJobWork)(void* context);
typedef void (*ModelJobDone)(void* context, HRESULT result);

struct IModelJobs {
  virtual void DoIdleWork() = 0;
  virtual void WaitIdle() = 0;
  // Queues a modal job with the busy overlay after the jobs already queued.
  // On failure nothing was queued and `done` is not called.
  virtual HRESULT QueueModal(ModelJobWork work, ModelJobDone done, void* context) = 0;
  // The same as a job of its own in the progress display: its title is the
  // string `titleId` with the file name of `subject` for its "%s". Without
  // support for titles it is queued as a plain modal job.
  virtual HRESULT QueueTitled(ModelJobWork work, ModelJobDone done, void* context, UINT titleId,
                              const wchar_t* subject) {
    (void)titleId;
    (void)subject;
    return QueueModal(work, done, context);
  }
  // The running job's progress in percent, and whether the user cancelled it
  // (its cancel button, Escape).
  virtual void SetProgress(int percent) { (void)percent; }
  virtual BOOL IsCancelled() { return FALSE; }
  // While the GUI thread completes a modal job (its worker waits for it): the
  // user's cancel taken from the progress display (its Cancel button, Escape),
  // the display brought up to date, and whether the job is cancelled.
  virtual BOOL TakeCancel() { return IsCancelled(); }

 protected:
  ~IModelJobs() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below do nothing (no job is pending).
void ModelServices_SetJobs(IModelJobs* service);
IModelJobs* ModelServices_GetJobs();

// Runs one idle step: dispatches the messages waiting for the calling thread.
void App_DoIdleWork();
// Pumps messages and runs the queued jobs until no job is pending.
void JobManager_WaitIdle();
// Queues a modal job through the installed service: S_OK; S_FALSE without a
// service (the caller runs the work itself); E_INVALIDARG for a null callback;
// the job manager's failure (nothing queued) otherwise.
HRESULT JobManager_QueueModal(ModelJobWork work, ModelJobDone done, void* context);
// The titled job (IModelJobs::QueueTitled); results as JobManager_QueueModal,
// and E_INVALIDARG for a subject path of MAX_PATH characters or more.
HRESULT JobManager_QueueTitled(ModelJobWork work, ModelJobDone done, void* context, UINT titleId,
                               const wchar_t* subject);
// The running job's progress and cancel request, through the installed
// service (nothing, and FALSE, without one).
void ModelJob_SetProgress(int percent);
BOOL ModelJob_IsCancelled();
// IModelJobs::TakeCancel through the installed service (FALSE without one).
BOOL ModelJob_TakeCancel();
