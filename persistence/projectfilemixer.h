// The mixer list of a project file. Its payload comes from the model's saved
// mixer stream; these two calls are the only place that knows the form, so
// the mixer's own bus records replace it in one edit.
#pragma once

#include <windows.h>

#include "persistence/filestream.h"

struct QZPROJECT;

// Writes the mixer list; a failure leaves no list behind and is returned for
// the caller to ignore.
HRESULT ProjectFileMixer_Write(HANDLE file, IQzFileStream* stream, QZPROJECT* project);
// Reads the mixer list of `bytes` bytes at the position: the mixer stream is
// kept on the audio properties until the GUI thread restores it.
HRESULT ProjectFileMixer_Read(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int64_t bytes);
