// Scripts queued by the command line ("QUESCRIPT"): a job that runs the
// script through the scripting host when the job manager completes it, and
// tells the notify window when it is done. Without a scripting host the job
// fails with the note that scripts wait for it.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

struct FrameContext;
struct Job;

// Runs a script file with its argument text; installed by the scripting
// host. Without one, scripts cannot run and the job says why.
class IScriptFileRunner {
 public:
  virtual HRESULT Run(const wchar_t* path, const wchar_t* arguments) = 0;

 protected:
  ~IScriptFileRunner() = default;
};
// Installs the runner (null removes it); returns the previous one.
IScriptFileRunner* ScriptJob_InstallRunner(IScriptFileRunner* runner);

constexpr HRESULT kScriptCancelled = QZ_E_CANCELLED;
constexpr int kScriptNotifyCapacity = 780;  // the done text sent to the notify window, with its terminator

// Queues the script job for the path and argument text (null: none):
// E_INVALIDARG for an empty or too long path, E_OUTOFMEMORY, or the job
// manager's result (the job is freed when it is not queued).
HRESULT FileCommand_QueueScript(FrameContext* frame, const wchar_t* path, const wchar_t* arguments);
// The job's completion: QZ_E_CANCELLED for a cancelled job, 0 when run is false,
// else the script's result; E_NOTIMPL with the reason in the error details
// without a scripting host. A script run tells the notify window
// "script done. "<path>" args: <arguments>".
HRESULT ScriptJob_Done(Job* job, bool run);
// Runs a script at once (the command line's "SCRIPT"): the runner's result,
// or E_NOTIMPL with the reason in the error details without a scripting host.
HRESULT ScriptJob_RunNow(const wchar_t* path, const wchar_t* arguments);
// The job's argument text.
const wchar_t* ScriptJob_Arguments(Job* job);
