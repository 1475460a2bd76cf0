/*
 * Forwards what a running script asks of the program, such as saving, busy display, waiting for
 * jobs and running another script, to the shell's functions through two stateless static objects
 * that callers must not delete.
 */
#include "shell/files/scriptprogramservice.h"

#include "scripting/host.h"
#include "scripting/scriptprogram.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/files/projectfiles.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/scriptjob.h"

namespace {

class ShellScriptProgram final : public IScriptProgram {
 public:
  HRESULT SaveProject(const wchar_t* path) override {
    // A null or empty path saves through App_SaveProject; with a path this does the same as
    // SaveProjectAs.
    return path && *path ? App_SaveProjectAs(path) : App_SaveProject();
  }
  HRESULT SaveProjectAs(const wchar_t* path) override { return App_SaveProjectAs(path); }
  void BeginBusy() override { Frame_BeginBusy(nullptr); }
  void EndBusy() override { Frame_EndBusy(nullptr); }
  void WaitForJobs() override {
    // Skips the wait altogether when no job is running or queued as busy.
    if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  }
  void AfterRun() override { App_FlushPendingRefresh(); }
  HWND FrameWindow() override { return Frame_GetWindow(); }
};

class ShellScriptFileRunner final : public IScriptFileRunner {
 public:
  HRESULT Run(const wchar_t* path, const wchar_t* arguments) override {
    return ScriptingHost_RunScriptPath(path, arguments);
  }
};

ShellScriptProgram g_program;
ShellScriptFileRunner g_runner;

}  // namespace

IScriptProgram* ScriptProgram_Service() { return &g_program; }
IScriptFileRunner* ScriptFileRunner_Service() { return &g_runner; }
