/*
 * Forwards the model layer's idle-step and wait-for-idle calls to the shell's idle loop and job
 * manager.
 */
#include "shell/jobsmodelservice.h"

#include "shell/jobmanager.h"

namespace {

class ShellJobs final : public IModelJobs {
 public:
  void DoIdleWork() override { IdleLoop_RunStep(); }
  void WaitIdle() override { JobManager_RunUntilIdle(); }
};

}  // namespace

IModelJobs* JobManager_ModelService() {
  static ShellJobs jobs;
  return &jobs;
}
