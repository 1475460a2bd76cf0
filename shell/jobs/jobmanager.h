// The job manager: background jobs run one at a time, in queue order, on the
// worker thread "ProgMan"; the GUI thread completes them when the main frame
// hears of their end. A failure or a cancel holds back the rest of the batch
// until the GUI thread has seen the failing job. Also the idle loop step that
// the model asks for through its jobs service.
#pragma once

#include <windows.h>

#include "shell/jobs/job.h"

// Runs one idle step: dispatches the messages waiting for the calling thread.
void IdleLoop_RunStep();
// Pumps messages and runs the queued jobs until no job is pending: the
// kernel's job queue and the job manager's jobs.
void JobManager_RunUntilIdle();

// Starts the worker: 1, or 0 when it cannot be made (nothing is left behind).
// A second start while running answers 1 and changes nothing.
int JobManager_Start();
// Cancels, ends the worker after the jobs before it and frees every job left.
void JobManager_Stop();
BOOL JobManager_IsStarted();

// The window that hears of finished jobs (the main frame, or a test's host);
// null when there is none. Its window procedure hands the job messages to
// JobManager_HandleFrameMessage.
void JobManager_SetFrameWindow(HWND frame);
HWND JobManager_GetFrameWindow();
// Handles the job messages (finished, needs the GUI, modal finished, idle,
// start the timer) and the job timer: TRUE when the message was one of them.
BOOL JobManager_HandleFrameMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Queues the job: S_OK; E_INVALIDARG for null; E_UNEXPECTED when the worker
// is not running (the job is then the caller's to free).
HRESULT JobManager_Queue(Job* job);
// Cancels the running job (its cancelled bit and the cancel flag): the running
// job, or null when none runs (then nothing is flagged).
Job* JobManager_CancelCurrent();
// Cancels one job: the running one as JobManager_CancelCurrent does; a job
// still waiting in the queue gets its cancelled bit and ends as cancelled
// without running. False when the manager holds no such job, or when the
// job's work has ended and only its end on the GUI thread is still to come
// (a modal job's, as a render's file is whole): nothing is flagged then.
BOOL JobManager_CancelJob(Job* job);
BOOL JobManager_IsCancelled();
BOOL JobManager_IsHolding();
void JobManager_EndModal();
BOOL JobManager_IsBusy();
// 1 busy / 0 idle; any out-parameter may be null.
int JobManager_GetStatus(Job** running, int* progress, DWORD* startTick, UINT* total, UINT* current, UINT* time,
                         HRESULT* lastResult);
// The running job's percentage (negative while unknown).
void JobManager_SetJobValue(int value);
// 0 after a successful last job, 1 after a cancelled one, 2 after a failure.
int JobManager_GetExitCode();
// Pumps messages until the jobs are done (modal only: until no modal job is
// pending). Escape or WM_CANCELMODE cancels the running job; WM_QUIT cancels
// and ends the wait (the quit stays queued).
void JobManager_WaitIdle(BOOL modalOnly);
// Whether the GUI thread is inside JobManager_WaitIdle or a job's GUI phase: a
// command up its stack waits for its jobs, or a job ends, and has not
// finished yet. A wait entered inside a job's GUI phase does not wait for
// that job (it ends only after the wait), nor, while the worker waits for
// that phase, for the jobs queued behind it.
BOOL JobManager_IsWaiting();
// 1 may close, 0 may not: while busy asks whether to cancel the jobs.
int JobManager_ConfirmShutdown();
// Before the current project is replaced (File New): with the user's work
// running asks whether to cancel it (string 16877, No by default) and on Yes
// cancels and waits; the program's own bookkeeping is waited for. S_OK when
// no job is left, QZ_E_CANCELLED when the user keeps the work running.
HRESULT JobManager_CancelWithPrompt();
// Ends every hold: resumes the held jobs in order, or discards them.
void JobManager_ReleaseHeld(BOOL resume);
// The progress display step (the job timer and the idle message).
void JobManager_OnTimer();
void JobManager_RecordResult(Job* job, HRESULT result);
// Puts the job back at the head of the run queue: S_OK, E_UNEXPECTED when stopped.
HRESULT JobManager_RequeueFirst(Job* job);
void JobManager_ReleaseWorker();
// Overlay count - 1, window callback END; the busy overlay ends at 0; otherwise
// the next job's window callback START when `startNext` is set.
void Job_EndBusy(Job* job, BOOL startNext);

// The texts of the progress display: the frame title's prefix and the job
// line (the status bar shows it once built; until then the frame title only).
const wchar_t* JobManager_TitlePrefix();
const wchar_t* JobManager_StatusText();
