// Opening and saving project files as jobs of the job manager: the file is
// read or written on its worker ("ProgMan") while the GUI thread waits with
// the busy overlay up (Escape cancels). Without a running job manager (an
// early start-up step, a test without a worker) the work runs on the calling
// thread.
#pragma once

#include <windows.h>

#include <vector>

struct QZPROJECT;
struct ProjectMediaCopyItem;

// Writes the project to `path` in the save mode; the result of the write,
// QZ_E_CANCELLED when the job was cancelled. With `keepBackup` the file it
// replaces becomes "<path>.bak" (persistence/projectbackup.h).
HRESULT ProjectFileJobs_Save(QZPROJECT* project, const wchar_t* path, int saveMode, BOOL keepBackup = FALSE);
// Reads the file into a new project owned by the calling thread: S_OK or
// QZ_S_MEDIAMISSING with *opened set, else the failure and no project. The
// damaged records the reader left out are counted in *damagedLeftOut (may be null).
HRESULT ProjectFileJobs_Open(const wchar_t* path, QZPROJECT** opened, int* damagedLeftOut = nullptr);
// Copies the planned media files into `folder` on the worker
// (render/projectmediacopy.h); the copies' names are in the items. The count
// of copies that got a numbered name in *renamed (may be null).
HRESULT ProjectFileJobs_CopyMedia(const wchar_t* folder, std::vector<ProjectMediaCopyItem>* items, int* renamed);
// How many of these jobs ran on the worker since the program started.
LONG ProjectFileJobs_WorkerRuns();
