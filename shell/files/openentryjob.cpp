/*
 * Wraps one open-list entry in a modal job. The queueing call copies the entry behind the job's
 * subject path, and the job's procedure opens that copy after the run phase, passing on whether
 * the job was cancelled.
 */
#include "shell/files/openentryjob.h"

#include "interchange/open/openlist.h"
#include "persistence/projectsave.h"
#include "shell/app/shellstrings.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr LONG kEntryJobFlags = JOB_F_MODAL | JOB_F_SUBJECTPATH;

HRESULT EntryJobProc(Job* job, int phase) {
  if (phase == JOB_PHASE_RUN) return S_OK;
  return OpenList_OpenQueuedEntry(Job_Data<OpenListEntry>(job), (job->flags & JOB_F_CANCELLED) ? TRUE : FALSE);
}

}  // namespace

HRESULT OpenEntryJob_Queue(const OpenListEntry& entry) {
  if (!JobManager_IsStarted()) return E_UNEXPECTED;
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(OpenListEntry));
  if (!job) return E_OUTOFMEMORY;
  job->flags = kEntryJobFlags;
  job->procedure = &EntryJobProc;
  job->titleStringId = IDS_JOB_OPENING_FILE;
  job->errorOperation = static_cast<int32_t>(IDS_PROJECT_OPEN_FAILED);
  lstrcpynW(Job_SubjectPath(job), entry.path, kJobSubjectPathLength);
  *Job_Data<OpenListEntry>(job) = entry;
  const HRESULT queued = JobManager_Queue(job);
  // Only a job the manager did not take is freed here; a queued one is left to it.
  if (FAILED(queued)) Job_Free(job);
  return queued;
}
