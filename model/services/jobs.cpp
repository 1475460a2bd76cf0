#include "model/services/jobs.h"

#include <atomic>

namespace {
std::atomic<IModelJobs*> g_jobs{nullptr};
}  // namespace

void ModelServices_SetJobs(IModelJobs* service) { g_jobs.store(service); }
IModelJobs* ModelServices_GetJobs() { return g_jobs.load(); }

void App_DoIdleWork() {
  IModelJobs* jobs = g_jobs.load();
  if (jobs) jobs->DoIdleWork();
}

void JobManager_WaitIdle() {
  IModelJobs* jobs = g_jobs.load();
  if (jobs) jobs->WaitIdle();
}

HRESULT JobManager_QueueModal(ModelJobWork work, ModelJobDone done, void* context) {
  if (!work || !done) return E_INVALIDARG;
  IModelJobs* jobs = g_jobs.load();
  if (!jobs) return S_FALSE;
  return jobs->QueueModal(work, done, context);
}
