#include "shell/jobs/job.h"

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "shell/jobs/jobmanagerstate.h"

namespace {

HRESULT DefaultProcedure(Job* job, int) { return job->result; }

void DefaultTitle(Job* job, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = L'\0';
  if (!job->titleStringId) return;
  const wchar_t* format = QzGetString(nullptr, job->titleStringId);
  const wchar_t* name = Job_SubjectFileName(job);
  QzCchPrintF(text, capacity, 0, format, name ? name : L"");
}

}  // namespace

Job* Job_Alloc(size_t size) {
  if (size < sizeof(Job)) size = sizeof(Job);
  if (size > UINT32_MAX) return nullptr;
  auto* job = static_cast<Job*>(App_AllocZeroed(size));
  if (!job) return nullptr;
  job->size = static_cast<uint32_t>(size);
  job->state = JOB_STATE_QUEUED;
  job->procedure = &DefaultProcedure;
  job->titleFormatter = &DefaultTitle;
  return job;
}

void Job_Free(Job* job) {
  if (!job) return;
  JobManagerState_ForgetJob(job);
  if (job->cleanup) job->cleanup(job);
  App_FreeZeroed(job);
}

wchar_t* Job_SubjectPath(Job* job) {
  if (!job || !(job->flags & JOB_F_SUBJECTPATH)) return nullptr;
  if (job->size < sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t)) return nullptr;
  return reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(job) + sizeof(Job));
}

const wchar_t* Job_SubjectFileName(Job* job) {
  wchar_t* path = Job_SubjectPath(job);
  if (!path) return nullptr;
  path[kJobSubjectPathLength - 1] = L'\0';
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  }
  return name;
}
