// A render as a job of the job manager: the request is built and its streams
// made on the GUI thread when the job is queued, the writer runs on the
// worker, and the progress window (dialog 166) over the frame shows the file,
// the done bar, the time elapsed and left, and Cancel; at the end it stays in
// its completed state with Open and Open Folder unless "close this dialog
// when done" is checked. A cancelled or failed render leaves the target as it
// was; a failure shows the error box with the path.
#pragma once

#include <windows.h>

#include "render/rendercore.h"

struct QZPROJECT;

// Queues the render of the target (whose class and template the job takes
// over). With `wait`, pumps messages until the job has ended and returns its
// result; otherwise S_OK once queued. QZ_S_NOTRUN when there is nothing to
// render. Without a running job manager the render runs at once.
HRESULT RenderJob_Start(QZPROJECT* project, RenderTarget* target, BOOL wait);
// The progress window of the running render, or null.
HWND RenderJob_ProgressWindow();
// The estimate of the whole render's time from the time elapsed and the
// fraction done: below 4 % the elapsed time over 0.04; 0 when done.
int64_t RenderJob_EstimateTotal(int64_t elapsed, double fraction);
