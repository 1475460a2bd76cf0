// The mixer list of a project file: the writer's and the reader's step over
// the mixer list's bus records (persistence/mixerlist.h), with the read job's
// error details going to the error handler.
#pragma once

#include <windows.h>

#include "persistence/filestream.h"

struct QZPROJECT;

// Writes the mixer list. A failure is returned: the save then fails and the
// project file stays as it was, rather than a file without its mixer.
HRESULT ProjectFileMixer_Write(HANDLE file, IQzFileStream* stream, QZPROJECT* project);
// Reads the mixer list of `bytes` bytes at the position into the project's
// pending bus records; `idClass` is the file's id class (older mixer layouts
// tell the user only for files of the current class).
HRESULT ProjectFileMixer_Read(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int64_t bytes, int idClass);
