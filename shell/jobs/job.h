// The job record: the common header of every background job. Each kind of
// job allocates the header plus its own data (Job_Alloc) and hands it to the
// job manager; the worker runs its procedure, the GUI thread completes it.
#pragma once

#include <windows.h>

#include <cstdint>

struct Job;
struct JobManager;

// Phase 0: the work, on the worker. Phase 1: completion on the GUI thread, or
// notice that the job was discarded (its cancelled bit is then set).
enum : int {
  JOB_PHASE_RUN = 0,
  JOB_PHASE_COMPLETE = 1,
};
typedef HRESULT (*JOBPROC)(Job* job, int phase);

// Window callback codes: show a progress window, take it down, the 250 ms tick.
enum : int {
  JOB_WINDOW_START = 1,
  JOB_WINDOW_END = 2,
  JOB_WINDOW_TICK = 275,
};
typedef LRESULT (*JOBWINDOWPROC)(JobManager* manager, Job* job, int code);
typedef void (*JOBTITLEPROC)(Job* job, wchar_t* text, int capacity);
typedef void (*JOBCLEANUPPROC)(Job* job);

// Job flags.
enum : uint32_t {
  JOB_F_CANCELLED = 0x1,     // set by a cancel request; the procedure polls it
  JOB_F_BUSYOVERLAY = 0x2,   // the frame's busy overlay is up while the job is pending
  JOB_F_SUPERSEDED = 0x4,    // queuing any further job cancels this one while it runs
  JOB_F_NEWBATCH = 0x8,      // begins a new batch: discards jobs held back by a failure
  JOB_F_MODAL = 0x10,        // waited for by modal waiters; the worker waits for its completion
  JOB_F_SUBJECTPATH = 0x20,  // a 260-character subject path follows the header
  JOB_F_QUIET = 0x40,        // bookkeeping of the program's own: closing never asks about it
  JOB_F_WORKWHOLE = 0x80,    // set by the procedure once its work has ended whole: a cancel now stops nothing
};

// Job states.
enum : int32_t {
  JOB_STATE_SKIP = 0,
  JOB_STATE_QUEUED = 1,
  JOB_STATE_STOP = -1,  // the record that ends the worker
};

constexpr int kJobSubjectPathLength = 260;

struct Job {
  uint32_t reserved[2];
  uint32_t size;
  volatile LONG state;
  uint32_t batch;
  HRESULT result;
  int32_t errorOperation;   // operation code of the error box for a failure
  volatile LONG flags;
  JOBPROC procedure;
  JOBWINDOWPROC windowCallback;
  JOBTITLEPROC titleFormatter;
  JOBCLEANUPPROC cleanup;
  uint32_t titleStringId;
};

// A zeroed record of max(size, sizeof(Job)) bytes in state 1 with the default
// procedure (answers the job's own result) and title formatter; null when out
// of memory.
Job* Job_Alloc(size_t size);
// Clears the running-job pointer when it is this job, calls the cleanup
// callback, frees the record. Null does nothing.
void Job_Free(Job* job);
// The subject path after the header (flag JOB_F_SUBJECTPATH); null without it.
wchar_t* Job_SubjectPath(Job* job);
// The file-name part of the subject path, or null without one.
const wchar_t* Job_SubjectFileName(Job* job);
// The job's own data after the header (and after the subject path when flagged).
template <typename T>
T* Job_Data(Job* job) {
  const size_t offset = sizeof(Job) + ((job->flags & JOB_F_SUBJECTPATH) ? kJobSubjectPathLength * sizeof(wchar_t) : 0);
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(job) + offset);
}
