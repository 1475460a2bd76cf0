// Saving a project to its file without ever losing the file already there:
// the project is written to a new file beside the target, flushed, and only
// then moved over the target in one step. Opening a project file into a
// fresh project on the job queue, under the project's lock.
#pragma once

#include <windows.h>

#include "persistence/projectfile.h"

struct QZPROJECT;

// Resource string of the error box shown when saving fails ("%s" the path).
constexpr UINT IDS_PROJECT_SAVE_FAILED = 23;
// Resource string of the error box shown when opening fails.
constexpr UINT IDS_PROJECT_OPEN_FAILED = 22;

// Writes the project beside `path` and replaces `path` with it; temporary
// files that killed saves left beside it go first (persistence/savetemp.h). On failure
// the file at `path` is as it was, the temporary file is gone and the result
// is the failure (a full disk, a read-only or locked target...). With
// `showError` the error box tells the user. QZ_E_CANCELLED when the job is cancelled.
HRESULT Project_SaveToPath(QZPROJECT* project, const wchar_t* path, int saveMode, ProjectFileJob* job,
                           BOOL showError);

// The same with the payload stream made by `makeStream` over the temporary
// file's handle (freed with IQzFileStream::FreeStream); a null factory makes
// the plain file stream. Callers that must see how a failing medium is
// handled pass a stream of their own.
typedef IQzFileStream* (*ProjectSaveStreamFactory)(HANDLE file, void* context);
HRESULT Project_SaveToPathWith(QZPROJECT* project, const wchar_t* path, int saveMode, ProjectFileJob* job,
                               BOOL showError, ProjectSaveStreamFactory makeStream, void* context);


// Reads the file at `path` into a new project: the project in *project when
// it read; on failure no project is made. Runs as a job on the job queue (the
// reading thread owns the new project and holds its lock in modify mode while
// reading); QZ_S_MEDIAMISSING when media are missing. Damaged
// records left out are counted in *damagedLeftOut (may be null); with
// `showError` a box tells the user of them, as of a failure.
HRESULT Project_OpenFromPath(const wchar_t* path, QZPROJECT** project, BOOL showError, int* damagedLeftOut = nullptr);
// Reads the file at `path` into a fresh project that the calling thread owns
// and nobody else sees yet, under its lock in modify mode (the body of the
// open job, for callers that run it on a job of their own). On failure the
// project holds what was read and is the caller's to destroy.
HRESULT Project_ReadFromPath(const wchar_t* path, QZPROJECT* project, ProjectFileJob* progress);
