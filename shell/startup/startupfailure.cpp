/*
 * Both reports share one teller and one test of the command line, so the exit code is 2 for a line
 * with jobs and 0 otherwise.
 */
#include "shell/startup/startupfailure.h"

#include "kernel/ui/qzerrorbox.h"
#include "shell/app/unattendedreport.h"
#include "shell/frame/commandline.h"

namespace {

// An unattended run counts as one with jobs, whatever its command line asks for.
bool LineHasJobs() { return Unattended_Run() || CommandLine_AsksForJobs(GetCommandLineW()); }

void TellFailure(UINT operation, HRESULT hr) {
  if (Unattended_Run()) {
    Unattended_TellError(operation, hr, nullptr);
  } else {
    QzErrorHandler_MsgBox(nullptr, MB_ICONWARNING, operation, hr, nullptr, 0);
  }
}

}  // namespace

int StartupFailure_Report(UINT operation, HRESULT hr) {
  TellFailure(operation, hr);
  return LineHasJobs() ? kExitStartupFailed : 0;
}

int StartupFailure_ReportForJobsOnly(UINT operation, HRESULT hr) {
  if (!LineHasJobs()) return 0;
  TellFailure(operation, hr);
  return kExitStartupFailed;
}
