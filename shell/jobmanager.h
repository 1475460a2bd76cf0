// What the model uses of the job manager and the idle loop.
#pragma once

#include <windows.h>

// Runs one idle step: dispatches the messages waiting for the calling thread.
void App_DoIdleWork();
// Pumps messages and runs the queued jobs until no job is pending.
void JobManager_WaitIdle();
