// The job of the job manager that a render in real time runs as: it holds
// the job manager's place from the start of the render's playback until the
// file is complete (playback stopped), shows the rendering of the file with
// its share of the project played in the job list and the status bar, and
// ends the render, deleting its file, when the job is cancelled (the render
// dialog's Cancel, or a cancel through the job manager).
#pragma once

#include <windows.h>

struct Job;
struct QZPROJECT;

// Queues the job for the render now running into `path` of `project`. Fails
// when the job manager is not started or the job cannot be made; the render
// goes on without a job then.
HRESULT RealTimeRenderJob_Queue(QZPROJECT* project, const wchar_t* path);
// The job of the render in hand (queued or running), or null.
Job* RealTimeRenderJob_Current();
// Cancels the job of the render in hand: the render ends at the job's
// completion. FALSE when there is none.
BOOL RealTimeRenderJob_Cancel();
// The job's share of the render done, 0 to 100: the transport's place over
// the project's length.
int RealTimeRenderJob_Percent(int64_t position, int64_t length);
