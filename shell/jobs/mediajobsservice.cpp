#include "shell/jobs/mediajobsservice.h"

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "shell/jobs/jobmanager.h"

namespace {

struct MediaJob {
  MediaJobWork work;
  MediaJobDone done;
  MediaJobTitle title;
  void* context;
  bool doneCalled;
};

void CallDone(MediaJob* data, HRESULT result) {
  if (data->doneCalled) return;
  data->doneCalled = true;
  data->done(data->context, result);
}

constexpr int kTitleChars = 341;  // as the progress display's title

// The failure's box names the job and its file: the job's title for its
// result goes with the box as a line of its own, asked for before `done`
// frees the context.
void SayWhatFailed(MediaJob* data, HRESULT result) {
  if (result == QZ_E_CANCELLED || !data->title || data->doneCalled) return;
  wchar_t text[kTitleChars] = {};
  data->title(data->context, result, text, kTitleChars);
  if (text[0]) QzErrorHandler_DetailsAddString(result, text);
}

HRESULT MediaJobProcedure(Job* job, int phase) {
  auto* data = Job_Data<MediaJob>(job);
  if (phase == JOB_PHASE_RUN) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    return data->work(data->context);
  }
  const HRESULT result = (job->flags & JOB_F_CANCELLED) && SUCCEEDED(job->result) ? QZ_E_CANCELLED : job->result;
  if (FAILED(result)) SayWhatFailed(data, result);
  CallDone(data, result);
  return result;
}

void MediaJobTitleText(Job* job, wchar_t* text, int capacity) {
  auto* data = Job_Data<MediaJob>(job);
  if (text && capacity > 0) text[0] = 0;
  if (data->title && !data->doneCalled) data->title(data->context, job->result, text, capacity);
}

// A job freed without its GUI phase (the job manager stopped) still ends.
void MediaJobCleanup(Job* job) { CallDone(Job_Data<MediaJob>(job), QZ_E_CANCELLED); }

class ShellMediaJobs final : public IMediaJobs {
 public:
  HRESULT Queue(MediaJobWork work, MediaJobDone done, MediaJobTitle title, void* context) override {
    if (!work || !done) return E_INVALIDARG;
    Job* job = Job_Alloc(sizeof(Job) + sizeof(MediaJob));
    if (!job) return E_OUTOFMEMORY;
    job->procedure = &MediaJobProcedure;
    job->titleFormatter = &MediaJobTitleText;
    job->cleanup = &MediaJobCleanup;
    *Job_Data<MediaJob>(job) = MediaJob{work, done, title, context, false};
    const HRESULT hr = JobManager_Queue(job);
    if (FAILED(hr)) {
      Job_Data<MediaJob>(job)->doneCalled = true;  // not queued: the caller keeps the context
      Job_Free(job);
    }
    return hr;
  }
  void SetJobValue(int percent) override { JobManager_SetJobValue(percent); }
  BOOL IsCurrentCancelled() override {
    Job* running = nullptr;
    JobManager_GetStatus(&running, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return !running || (running->flags & JOB_F_CANCELLED) ? TRUE : FALSE;
  }
};

}  // namespace

IMediaJobs* JobManager_MediaService() {
  static ShellMediaJobs jobs;
  return &jobs;
}
