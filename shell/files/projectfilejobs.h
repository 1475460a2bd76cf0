// Opening and saving project files as jobs of the job manager: the file is
// read or written on its worker ("ProgMan") while the GUI thread waits with
// the busy overlay up (Escape cancels). Without a running job manager (an
// early start-up step, a test without a worker) the work runs on the calling
// thread.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Writes the project to `path` in the save mode; the result of the write,
// QZ_E_CANCELLED when the job was cancelled.
HRESULT ProjectFileJobs_Save(QZPROJECT* project, const wchar_t* path, int saveMode);
// Reads the file into a new project owned by the calling thread: S_OK or
// QZ_S_MEDIAMISSING with *opened set, else the failure and no project. The
// damaged records the reader left out are counted in *damagedLeftOut (may be null).
HRESULT ProjectFileJobs_Open(const wchar_t* path, QZPROJECT** opened, int* damagedLeftOut = nullptr);
// How many of these jobs ran on the worker since the program started.
LONG ProjectFileJobs_WorkerRuns();
