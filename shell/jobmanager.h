// The job manager and the idle loop (the model asks them through its jobs service).
#pragma once

#include <windows.h>

// Runs one idle step: dispatches the messages waiting for the calling thread.
void IdleLoop_RunStep();
// Pumps messages and runs the queued jobs until no job is pending.
void JobManager_RunUntilIdle();
