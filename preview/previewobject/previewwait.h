// The waits of the thread that drives a preview object (the GUI thread) on
// the object's worker. While it waits the thread still answers the messages
// other threads send it (the worker's own progress report, a plug-in's or the
// clipboard's message): a sender waits for its answer, and were the sender
// the one that is to end the wait, neither would go on. Posted messages and
// input stay queued for the thread's own loop.
#pragma once

#include <windows.h>

// Waits without a time limit for `handle` to be signalled; the wait's result
// (WAIT_OBJECT_0 once signalled, WAIT_FAILED for a handle that cannot be waited on).
DWORD PreviewWait_AnsweringSentMessages(HANDLE handle);
