// The counted pause of the thumbnail worker (the timeline's thumbnail cache)
// around closing or reopening media readers. The model asks it through its
// video cache service (the trimmer pauses the worker itself).
#pragma once

// Pauses the worker: returns once no thumbnail read is under way.
void VideoCacheWorker_Pause();
// At pause count 0 the worker goes on with its queued reads.
void VideoCacheWorker_Resume();
// The current pause count.
long VideoCache_PauseCount();
