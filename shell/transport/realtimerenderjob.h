// The job of the job manager that a render in real time runs as: it waits
// its turn behind the jobs queued before it, starts the render's playback on
// the GUI thread when the turn comes, holds the job manager's place until the
// file is complete (playback stopped), shows the rendering of the file with
// its share of the project played in the job list and the status bar, and
// ends the render, deleting its file, when the job is cancelled (the render
// dialog's Cancel, or a cancel through the job manager).
#pragma once

#include <windows.h>

struct Job;
struct QZPROJECT;

// Queues the job of a render into `path` of the current project (`project`
// while it is queued; the one current when its turn comes is rendered).
// Fails when the job manager is not started or the job cannot be made (no
// render is left behind).
HRESULT RealTimeRenderJob_Queue(QZPROJECT* project, const wchar_t* path);
// The job of the render in hand (queued or running), or null.
Job* RealTimeRenderJob_Current();
// Cancels the job of the render in hand: the render ends at the job's
// completion. FALSE when there is none.
BOOL RealTimeRenderJob_Cancel();
// The job's share of the render done, 0 to 100: the transport's place over
// the project's length.
int RealTimeRenderJob_Percent(int64_t position, int64_t length);
