// The queue of background jobs: work items run one at a time in the order
// they were posted. Thread-safe.
#pragma once

#include <windows.h>

typedef void (*QZJOBPROC)(void* context);

// Queues a job titled with the resource string. E_INVALIDARG without a function.
HRESULT QzJobQueue_Post(UINT titleId, QZJOBPROC run, void* context);
// Jobs posted and not yet finished.
int QzJobQueue_PendingCount();
// Runs the queued jobs on the calling thread, jobs posted meanwhile included;
// at most `limit` of them (0: no limit). Returns how many ran.
int QzJobQueue_RunPending(int limit);
// The title of the job that runs now, 0 when none.
UINT QzJobQueue_CurrentTitle();
