// Stand-in until the video cache worker is built: the counted pause of the
// worker (only the count is kept; nothing waits). The model asks it through
// its video cache service.
#pragma once

// Counts a pause of the video cache worker.
void VideoCacheWorker_Pause();
// At pause count 0 the worker goes on.
void VideoCacheWorker_Resume();
// The current pause count.
long VideoCache_PauseCount();
