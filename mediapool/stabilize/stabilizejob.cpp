/*
 * Runs the analyzer over its frames as a modal job and mirrors the progress in a small dialog.
 * StabilizeJob_RunAndWait opens the dialog, queues Work and waits until Done has set the done
 * flag. StabilizeJob_Run and the dialog share one StabilizeJob: the loop writes the percentage,
 * the dialog's timer reads it, and the Cancel button raises a flag the loop checks before each
 * frame. The percentage and the flag go through Interlocked calls because the two sides may be on
 * different threads.
 */
#include "mediapool/stabilize/stabilizejob.h"

#include <commctrl.h>

#include <cwchar>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "media/mediajobs.h"
#include "mediapool/stabilize/stabilizeanalyzer.h"
#include "model/services/jobs.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr UINT IDS_STABILIZING = 33292;
constexpr UINT_PTR kTickTimer = 275;
constexpr UINT kTickMilliseconds = 250;
constexpr double kEarlyShare = 0.04;

HWND g_progress = nullptr;

const wchar_t* StabilizeJobText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// The progress window's Cancel, or the job manager's own cancel (Escape while
// it waits, the status bar's Cancel): the analysis stops between frames.
bool Cancelled(const StabilizeJob* job) {
  // Exchanging 0 for 0 leaves the flag as it is and serves as an atomic read; the const_cast is
  // needed because the call takes a non-const pointer.
  return InterlockedCompareExchange(const_cast<volatile LONG*>(&job->cancelled), 0, 0) != 0 ||
         ModelJob_IsCancelled();
}

void SetValue(StabilizeJob* job, LONG value) {
  InterlockedExchange(&job->value, value);
  MediaJobs_SetValue(static_cast<int>(value));
}

void ShowTime(HWND dialog, int id, uint32_t milliseconds) {
  const uint32_t seconds = milliseconds / 1000;
  wchar_t text[32];
  swprintf(text, 32, L"%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  SetDlgItemTextW(dialog, id, text);
}

void Update(HWND dialog, StabilizeJob* job) {
  SetDlgItemTextW(dialog, kStabilizeProgressText, StabilizeJobText(IDS_STABILIZING, L"Stabilizing media"));
  const LONG value = InterlockedCompareExchange(&job->value, 0, 0);
  const DWORD now = GetTickCount();
  // The tick is renewed only when the percentage moves, so past the early share the estimated
  // total holds still between two steps and the remaining time counts down.
  if (value != job->lastValue) {
    job->lastValue = value;
    job->lastValueTick = now;
  }
  const uint32_t elapsed = now - job->startTick;
  const double f = value / 100.0;
  ShowTime(dialog, kStabilizeProgressElapsed, elapsed);
  ShowTime(dialog, kStabilizeProgressRemaining,
           StabilizeProgress_Remaining(f, elapsed, job->lastValueTick - job->startTick));
  SendDlgItemMessageW(dialog, kStabilizeProgressBar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* job = reinterpret_cast<StabilizeJob*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // Messages that arrive before this one find DWLP_USER still null, which is why the timer and
      // command cases test job first.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      job = reinterpret_cast<StabilizeJob*>(lParam);
      // Centred across the owner's client area, a third of the way down.
      HWND owner = GetWindow(dialog, GW_OWNER);
      RECT client{}, self{};
      GetWindowRect(dialog, &self);
      const int w = self.right - self.left, h = self.bottom - self.top;
      if (owner) {
        GetClientRect(owner, &client);
        MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&client), 2);
      } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &client, 0);
      }
      SetWindowPos(dialog, HWND_TOP, client.left + (client.right - client.left - w) / 2,
                   client.top + (client.bottom - client.top - h) / 3, 0, 0, SWP_NOSIZE);
      SendDlgItemMessageW(dialog, kStabilizeProgressBar, PBM_SETRANGE32, 0, 100);
      SendDlgItemMessageW(dialog, kStabilizeProgressBar, PBM_SETPOS, 0, 0);
      SetTimer(dialog, kTickTimer, kTickMilliseconds, nullptr);
      Update(dialog, job);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kTickTimer && job) Update(dialog, job);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && job) {
        // Only asks for the stop: a frame in progress finishes first, and the window stays up
        // until StabilizeJob_HideProgress. Disabling the button shows that the request was taken.
        InterlockedExchange(&job->cancelled, 1);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
      }
      return TRUE;
    case WM_DESTROY:
      KillTimer(dialog, kTickTimer);
      return FALSE;
    default:
      return FALSE;
  }
}

HWND CreateProgress(HWND owner, StabilizeJob* job) {
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 220, 84,
                          StabilizeJobText(IDS_STABILIZING, L"Stabilizing media"));
  b.Add(L"Static", L"", kStabilizeProgressText, SS_LEFT | WS_VISIBLE, 7, 7, 206, 10);
  b.Add(PROGRESS_CLASSW, L"", kStabilizeProgressBar, WS_VISIBLE, 7, 20, 206, 10);
  b.Add(L"Static", L"Elapsed:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 36, 50, 10);
  b.Add(L"Static", L"00:00:00", kStabilizeProgressElapsed, SS_LEFT | WS_VISIBLE, 60, 36, 60, 10);
  b.Add(L"Static", L"Remaining:", 0xFFFF, SS_LEFT | WS_VISIBLE, 7, 48, 50, 10);
  b.Add(L"Static", L"00:00:00", kStabilizeProgressRemaining, SS_LEFT | WS_VISIBLE, 60, 48, 60, 10);
  b.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 63, 50, 14);
  const DLGTEMPLATE* t = b.Template();
  return t ? CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t, owner, ProgressProc, reinterpret_cast<LPARAM>(job))
           : nullptr;
}

HRESULT Work(void* context) { return StabilizeJob_Run(static_cast<StabilizeJob*>(context), 0); }
void Done(void* context, HRESULT result) {
  auto* job = static_cast<StabilizeJob*>(context);
  job->result = result;
  job->done = true;
}

}  // namespace

// Below 4 percent the total is taken as 25 times the elapsed time, so the remaining time grows at
// first. From there on it is extrapolated from the last change: if f = 0.5 was reached after
// 10,000 ms, the total is 20,000 ms, and at 12,000 ms elapsed 8,000 ms remain. At f = 1 the total
// stays 0 and so does the answer.
uint32_t StabilizeProgress_Remaining(double f, uint32_t elapsed, uint32_t elapsedAtChange) {
  double total = 0;
  if (f < kEarlyShare)
    total = elapsed / kEarlyShare;
  else if (f < 1)
    total = elapsedAtChange / f;
  const double left = total - elapsed;
  // A step that takes longer than estimated makes left negative; it is held at 0, as converting a
  // negative double to unsigned is undefined.
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

HRESULT StabilizeJob_Run(StabilizeJob* job, int query) {
  if (!job || !job->analyzer) return E_POINTER;
  if (query) return Cancelled(job) ? QZ_E_CANCELLED : S_OK;
  SetValue(job, 0);
  const int64_t n = job->analyzer->GetFrameCount();
  for (int64_t i = 0; i < n; ++i) {
    if (Cancelled(job)) return QZ_E_CANCELLED;
    // A frame that cannot be read ends the analysis with what it has.
    if (FAILED(job->analyzer->AnalyzeNextFrame())) break;
    // Here i + 1 frames are done: the 150th of 300 gives 50. With no frames the loop is skipped,
    // so n is never 0 in this division.
    SetValue(job, static_cast<LONG>((i + 1) * 100 / n));
  }
  // Catches a cancel that came during the last frame or the failed one; it wins over success.
  if (Cancelled(job)) return QZ_E_CANCELLED;
  SetValue(job, 100);
  return S_OK;
}

int StabilizeJob_GetTitle(StabilizeJob*, wchar_t* buffer, int size) {
  const wchar_t* title = StabilizeJobText(IDS_STABILIZING, L"Stabilizing media");
  if (size <= 0 || !buffer) return 0;
  lstrcpynW(buffer, title, size);
  return lstrlenW(buffer);
}

int StabilizeJob_RunAndWait(Stabilization_Analyzer* analyzer, HWND owner, HRESULT* result) {
  // The job lives on this stack, so the function must not return while queued work can still use
  // it.
  StabilizeJob job{};
  job.analyzer = analyzer;
  job.startTick = job.lastValueTick = GetTickCount();
  job.result = E_FAIL;
  StabilizeJob_ShowProgress(owner, &job);
  const HRESULT queued = JobManager_QueueModal(Work, Done, &job);
  // S_FALSE is itself a success code, so it must be tested before SUCCEEDED, or the loop below
  // would wait for a job that was never queued.
  if (queued == S_FALSE) {
    Done(&job, Work(&job));  // no job manager: the work runs here
  } else if (SUCCEEDED(queued)) {
    while (!job.done) JobManager_WaitIdle();
  } else {
    job.result = queued;
  }
  StabilizeJob_HideProgress(&job);
  if (result) *result = job.result;
  if (job.result == QZ_E_CANCELLED) return kStabilizeJobCancelled;
  return SUCCEEDED(job.result) ? kStabilizeJobSucceeded : kStabilizeJobFailed;
}

HWND StabilizeJob_ShowProgress(HWND owner, StabilizeJob* job) {
  if (!job) return nullptr;
  job->progress = g_progress = CreateProgress(owner, job);
  return job->progress;
}

void StabilizeJob_HideProgress(StabilizeJob* job) {
  if (!job || !job->progress) return;
  // Leaves the shared handle alone if another window has replaced it.
  if (g_progress == job->progress) g_progress = nullptr;
  DestroyWindow(job->progress);
  job->progress = nullptr;
}

HWND StabilizeJob_ProgressWindow() { return g_progress; }
