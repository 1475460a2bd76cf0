/*
 * Runs a script file through the installed runner, either at once or as a job. The queued form
 * does nothing in the run phase; the script runs in the job's later phase, on the GUI thread. Path
 * and arguments are copied into the job, so the caller's strings need not outlive the queueing
 * call. The runner is looked up when the script is due, so a job can be queued before one is
 * installed.
 */
#include "shell/jobs/scriptjob.h"

#include <cwchar>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzerrortext.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/dispatch/commandtable.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/notifywindow.h"

namespace {

constexpr ULONG_PTR kNotifyScriptDone = 0;  // the notify window's data kind of a finished script
constexpr UINT kScriptJobTitle = 18175;     // "Run script"

QzService<IScriptFileRunner> g_runner;  // none: no scripting host, the job says why

HRESULT ScriptJobProc(Job* job, int phase) {
  if (phase == JOB_PHASE_RUN) return S_OK;  // scripts run on the GUI thread at completion
  return ScriptJob_Done(job, (job->flags & JOB_F_CANCELLED) == 0);
}

}  // namespace

IScriptFileRunner* ScriptJob_InstallRunner(IScriptFileRunner* runner) { return g_runner.Install(runner); }

const wchar_t* ScriptJob_Arguments(Job* job) { return job ? Job_Data<wchar_t>(job) : nullptr; }

HRESULT FileCommand_QueueScript(FrameContext*, const wchar_t* path, const wchar_t* arguments) {
  if (!path || !*path || std::wcslen(path) >= kJobSubjectPathLength) return E_INVALIDARG;
  const size_t argumentLength = arguments ? std::wcslen(arguments) : 0;
  // The path field has its full fixed size, then come the arguments with their terminator: for "a
  // b" that is 3 + 1 characters, and null arguments still take one.
  const size_t size = sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + (argumentLength + 1) * sizeof(wchar_t);
  Job* job = Job_Alloc(size);
  if (!job) return E_OUTOFMEMORY;
  job->flags = (job->flags | JOB_F_BUSYOVERLAY | JOB_F_SUBJECTPATH) & ~JOB_F_MODAL;
  job->procedure = &ScriptJobProc;
  job->errorOperation = CMDERR_SCRIPTS;
  job->titleStringId = kScriptJobTitle;
  std::wcscpy(Job_SubjectPath(job), path);
  if (arguments) std::wcscpy(Job_Data<wchar_t>(job), arguments);
  const HRESULT hr = JobManager_Queue(job);
  if (FAILED(hr)) Job_Free(job);
  return hr;
}

namespace {

HRESULT NoScriptingHost() {
  QzErrorHandler_DetailsAddString(E_NOTIMPL, QzGetString(nullptr, IDS_SCRIPTS_NEED_SCRIPTING_HOST));
  return E_NOTIMPL;
}

}  // namespace

HRESULT ScriptJob_RunNow(const wchar_t* path, const wchar_t* arguments) {
  if (!path || !*path) return E_INVALIDARG;
  if (!g_runner) return NoScriptingHost();
  return g_runner->Run(path, arguments ? arguments : L"");
}

HRESULT ScriptJob_Done(Job* job, bool run) {
  if (!job) return E_INVALIDARG;
  // Comes before the test of run: ScriptJobProc passes false for a cancelled job, which must end
  // as kScriptCancelled and not as S_OK.
  if (job->flags & JOB_F_CANCELLED) return kScriptCancelled;
  if (!run) return S_OK;
  const wchar_t* path = Job_SubjectPath(job);
  const wchar_t* arguments = ScriptJob_Arguments(job);
  if (!path) return E_INVALIDARG;
  if (!g_runner) {
    NoScriptingHost();
    QzErrorHandler_DetailsAddString(E_NOTIMPL, path);
    return E_NOTIMPL;
  }
  const HRESULT hr = g_runner->Run(path, arguments ? arguments : L"");
  // The window is told after the script returns, whether it succeeded or failed; the text does not
  // carry the result, which goes back to the caller.
  if (NotifyWindow_Get()) {
    wchar_t text[kScriptNotifyCapacity];
    QzCchPrintF(text, kScriptNotifyCapacity, 0, L"script done. \"%s\" args: %s", path, arguments ? arguments : L"");
    NotifyWindow_SendText(Frame_GetWindow(), kNotifyScriptDone, text);
  }
  return hr;
}
