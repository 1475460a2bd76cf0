// How a start-up that ends before the main loop tells it: the error box for
// the user who started the program; for a command line's job the process's
// exit code too, so that the script or program that asked for a render
// learns that it never ran; and for a run nobody attends (-EXIT, -NOWINDOW)
// the box's text told as shell/app/unattendedreport.h tells it, in place of a
// box that nobody answers.
#pragma once

#include <windows.h>

// The exit code of a start-up that ended before a command line's job could
// run: the job manager's failure code, which a failed job line ends with.
constexpr int kExitStartupFailed = 2;

// Tells the failure (`operation`: the box's resource string id) as above and
// returns the process's exit code: kExitStartupFailed for a line with jobs,
// else 0 (the user saw the box).
int StartupFailure_Report(UINT operation, HRESULT hr);
// The same for a start-up that ended without a box of its own (the main
// frame could not be made): told only when a line's job was waiting, with
// `hr` as the reason.
int StartupFailure_ReportForJobsOnly(UINT operation, HRESULT hr);
