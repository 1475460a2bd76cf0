#include "media/mediajobs.h"

namespace {
IMediaJobs* g_jobs = nullptr;
}  // namespace

void MediaServices_SetJobs(IMediaJobs* service) { g_jobs = service; }
IMediaJobs* MediaServices_GetJobs() { return g_jobs; }

HRESULT MediaJobs_Queue(MediaJobWork work, MediaJobDone done, MediaJobTitle title, void* context) {
  if (!work || !done) return E_INVALIDARG;
  if (g_jobs) return g_jobs->Queue(work, done, title, context);
  done(context, work(context));
  return S_FALSE;
}

void MediaJobs_SetValue(int percent) {
  if (g_jobs) g_jobs->SetJobValue(percent);
}

BOOL MediaJobs_IsCancelled() { return g_jobs ? g_jobs->IsCurrentCancelled() : FALSE; }
