/*
 * Lets the model queue modal jobs, run idle work and report progress through the installed
 * IModelJobs. The queuing calls validate their arguments first, so a bad request is refused the
 * same way with or without a service.
 */
#include "model/services/jobs.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietJobs final : IModelJobs {
  void DoIdleWork() override {}
  void WaitIdle() override {}
  // Neither callback runs, so the context still belongs to the caller. QueueTitled ends here too,
  // through its default in IModelJobs.
  HRESULT QueueModal(ModelJobWork, ModelJobDone, void*) override { return S_FALSE; }
};

QzService<IModelJobs, QuietJobs> g_jobs;
}  // namespace

void ModelServices_SetJobs(IModelJobs* service) { g_jobs.Install(service); }
IModelJobs* ModelServices_GetJobs() { return g_jobs.Installed(); }

void App_DoIdleWork() { g_jobs->DoIdleWork(); }

void JobManager_WaitIdle() { g_jobs->WaitIdle(); }

HRESULT JobManager_QueueModal(ModelJobWork work, ModelJobDone done, void* context) {
  if (!work || !done) return E_INVALIDARG;
  return g_jobs->QueueModal(work, done, context);
}

HRESULT JobManager_QueueTitled(ModelJobWork work, ModelJobDone done, void* context, UINT titleId,
                               const wchar_t* subject) {
  if (!work || !done) return E_INVALIDARG;
  // With MAX_PATH at 260, a subject of 259 characters passes and one of 260 is refused, leaving
  // room for the terminator. A null subject is allowed.
  if (subject && lstrlenW(subject) >= MAX_PATH) return E_INVALIDARG;
  return g_jobs->QueueTitled(work, done, context, titleId, subject);
}

void ModelJob_SetProgress(int percent) { g_jobs->SetProgress(percent); }

BOOL ModelJob_IsCancelled() { return g_jobs->IsCancelled(); }

BOOL ModelJob_TakeCancel() { return g_jobs->TakeCancel(); }
