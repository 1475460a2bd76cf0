/*
 * Forwards job and written-file calls to services installed at run time, and falls back to direct
 * execution or silence when none is installed.
 */
#include "media/mediajobs.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IMediaJobs> g_jobs;  // none: the work runs at once on the caller's thread
QzService<IMediaWrittenFiles> g_writtenFiles;  // none: nobody is told
}  // namespace

void MediaServices_SetJobs(IMediaJobs* service) { g_jobs.Install(service); }
IMediaJobs* MediaServices_GetJobs() { return g_jobs.Installed(); }

HRESULT MediaJobs_Queue(MediaJobWork work, MediaJobDone done, MediaJobTitle title, void* context) {
  if (!work || !done) return E_INVALIDARG;
  if (g_jobs) return g_jobs->Queue(work, done, title, context);
  // The work finishes before its end is called with the result. The title callback is not used on
  // this path.
  done(context, work(context));
  return S_FALSE;
}

void MediaJobs_SetValue(int percent) {
  if (g_jobs) g_jobs->SetJobValue(percent);
}

// Without a service there is nothing to cancel, so work that polls this runs to its end.
BOOL MediaJobs_IsCancelled() { return g_jobs ? g_jobs->IsCurrentCancelled() : FALSE; }

void MediaServices_SetWrittenFiles(IMediaWrittenFiles* service) { g_writtenFiles.Install(service); }

void MediaJobs_TellWritten(const wchar_t* path) {
  if (g_writtenFiles && path && path[0]) g_writtenFiles->FileWritten(path);
}
