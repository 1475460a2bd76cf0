// The stabilization analysis as a background job: the worker reads and
// analyses frame after frame while the GUI thread waits pumping messages and
// a progress window shows the share done, the time spent and the time left,
// with a Cancel button that stops the job between two frames.
#pragma once

#include <windows.h>

#include <cstdint>

class Stabilization_Analyzer;

// Progress window items.
enum : WORD {
  kStabilizeProgressDialogId = 3800,
  kStabilizeProgressRemaining = 1556,
  kStabilizeProgressBar = 1559,
  kStabilizeProgressText = 1562,
  kStabilizeProgressElapsed = 1563,
};
// JobManager exit codes.
enum : int { kStabilizeJobSucceeded = 0, kStabilizeJobCancelled = 1, kStabilizeJobFailed = 2 };

struct StabilizeJob {
  Stabilization_Analyzer* analyzer;
  volatile LONG cancelled;
  volatile LONG value;  // percent of the frames analysed
  DWORD startTick;
  HRESULT result;
  bool done;
  HWND progress;        // the progress window while it is up
  DWORD lastValueTick;  // when the value last changed (the estimate's base)
  LONG lastValue;
};

// The job's work with `query` 0: value 0, every frame in turn (the job value
// after each), stopping at the first failure or a cancel, value 100; 0, or
// QZ_E_CANCELLED when cancelled. With `query` set: QZ_E_CANCELLED when the
// job is cancelled, else 0.
HRESULT StabilizeJob_Run(StabilizeJob* job, int query);
// The job's title; the characters written.
int StabilizeJob_GetTitle(StabilizeJob* job, wchar_t* buffer, int size);
// Queues the job, shows its progress window over `owner` and waits until it
// ended: 0 succeeded, 1 cancelled, 2 failed (`result`, when given, takes the
// job's own code: the work's, or the job manager's refusal). Without a job
// manager the work runs at once on this thread.
int StabilizeJob_RunAndWait(Stabilization_Analyzer* analyzer, HWND owner, HRESULT* result = nullptr);
// Shows the job's progress window over `owner` (the job's start tick set
// first); hiding takes it down. The window follows the job's value on a timer
// and its Cancel button sets the job's cancelled flag.
HWND StabilizeJob_ShowProgress(HWND owner, StabilizeJob* job);
void StabilizeJob_HideProgress(StabilizeJob* job);
// The open progress window of the running analysis, or null (for tests).
HWND StabilizeJob_ProgressWindow();
// The estimate of the progress window: remaining milliseconds from the share
// done f (0..1), the elapsed time and the elapsed time when the share last changed.
uint32_t StabilizeProgress_Remaining(double f, uint32_t elapsed, uint32_t elapsedAtChange);
