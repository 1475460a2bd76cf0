// What the project model uses of the video cache: a counted pause of its worker.
#pragma once

// Counted pause of the video cache worker; the first pause waits until the worker has stopped.
void VideoCache_Pause();
// At pause count 0 the worker goes on.
void VideoCache_Resume();
// The current pause count.
long VideoCache_PauseCount();
