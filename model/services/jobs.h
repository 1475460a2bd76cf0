// What the model asks of the job manager and the idle loop: one idle step and
// running the queued jobs until none is pending. The shell implements it;
// start-up installs it.
#pragma once

struct IModelJobs {
  virtual void DoIdleWork() = 0;
  virtual void WaitIdle() = 0;

 protected:
  ~IModelJobs() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below do nothing (no job is pending).
void ModelServices_SetJobs(IModelJobs* service);
IModelJobs* ModelServices_GetJobs();

// Runs one idle step: dispatches the messages waiting for the calling thread.
void App_DoIdleWork();
// Pumps messages and runs the queued jobs until no job is pending.
void JobManager_WaitIdle();
