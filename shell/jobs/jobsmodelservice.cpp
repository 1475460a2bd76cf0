/*
 * Carries a pair of model callbacks, work and done, through the job queue: the job's run phase
 * calls work, and its later phase passes the outcome to done. The callbacks and the context
 * pointer lie in the job's own memory, so they last as long as the job. Either the later phase or
 * the cleanup calls done, and a flag in the record keeps it to one call. When queueing fails, done
 * is not called.
 */
#include "shell/jobs/jobsmodelservice.h"

#include "kernel/vocabulary/results.h"
#include "shell/jobs/completioncancel.h"
#include "shell/jobs/jobmanager.h"

namespace {

// A model job's record: the common header, then the model's callbacks.
struct ModelJob {
  ModelJobWork work;
  ModelJobDone done;
  void* context;
  bool doneCalled;
};

constexpr uint32_t kModalJobFlags = JOB_F_MODAL | JOB_F_BUSYOVERLAY;

void CallDone(ModelJob* data, HRESULT result) {
  if (data->doneCalled) return;
  data->doneCalled = true;
  data->done(data->context, result);
}

HRESULT ModelJobProcedure(Job* job, int phase) {
  auto* data = Job_Data<ModelJob>(job);
  if (phase == JOB_PHASE_RUN) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    return data->work(data->context);
  }
  // A cancel replaces only a success: S_OK with the cancelled bit set becomes QZ_E_CANCELLED,
  // while E_FAIL stays E_FAIL.
  const HRESULT result = (job->flags & JOB_F_CANCELLED) && SUCCEEDED(job->result) ? QZ_E_CANCELLED : job->result;
  CallDone(data, result);
  return result;
}

// A job freed without its GUI phase (the job manager stopped) still ends.
void ModelJobCleanup(Job* job) { CallDone(Job_Data<ModelJob>(job), QZ_E_CANCELLED); }

class ShellJobs final : public IModelJobs {
 public:
  void DoIdleWork() override { IdleLoop_RunStep(); }
  void WaitIdle() override { JobManager_RunUntilIdle(); }
  HRESULT QueueModal(ModelJobWork work, ModelJobDone done, void* context) override {
    return Queue(work, done, context, 0, nullptr);
  }
  HRESULT QueueTitled(ModelJobWork work, ModelJobDone done, void* context, UINT titleId,
                      const wchar_t* subject) override {
    return Queue(work, done, context, titleId, subject);
  }
  void SetProgress(int percent) override { JobManager_SetJobValue(percent); }
  BOOL IsCancelled() override { return JobManager_IsCancelled(); }
  BOOL TakeCancel() override { return JobCompletion_TakeCancel(); }

 private:
  static HRESULT Queue(ModelJobWork work, ModelJobDone done, void* context, UINT titleId, const wchar_t* subject) {
    if (!work || !done) return E_INVALIDARG;
    const bool titled = subject != nullptr;
    // The terminator needs a place too: a subject of kJobSubjectPathLength - 1 characters passes
    // and one more is refused, so the copy below never cuts the text.
    if (titled && lstrlenW(subject) >= kJobSubjectPathLength) return E_INVALIDARG;
    const size_t pathBytes = titled ? kJobSubjectPathLength * sizeof(wchar_t) : 0;
    Job* job = Job_Alloc(sizeof(Job) + pathBytes + sizeof(ModelJob));
    if (!job) return E_OUTOFMEMORY;
    job->flags = kModalJobFlags | (titled ? JOB_F_SUBJECTPATH : 0);
    job->procedure = &ModelJobProcedure;
    job->cleanup = &ModelJobCleanup;
    job->titleStringId = titleId;
    if (titled) lstrcpynW(Job_SubjectPath(job), subject, kJobSubjectPathLength);
    *Job_Data<ModelJob>(job) = ModelJob{work, done, context, false};
    const HRESULT hr = JobManager_Queue(job);
    if (FAILED(hr)) {
      // Must come before Job_Free, whose cleanup would otherwise call done on a context the caller
      // still owns.
      Job_Data<ModelJob>(job)->doneCalled = true;  // not queued: the caller keeps the context
      Job_Free(job);
    }
    return hr;
  }
};

}  // namespace

IModelJobs* JobManager_ModelService() {
  static ShellJobs jobs;
  return &jobs;
}
