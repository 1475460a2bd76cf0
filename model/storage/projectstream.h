// The project's own settings on a stream: the payload of the project file's
// first chunk and the undo record of kind 1.
#pragma once

#include <windows.h>
#include <objidl.h>

struct QZPROJECT;

// Writes the current form: header, texts, one record per video context, then
// the metadata items.
HRESULT Project_PersistRecord(QZPROJECT* project, IStream* stream);
// Reads the current or an older form. The record is checked whole before
// anything is applied, so a failed load leaves the project as it was.
// `version` (may be null) gets the stored version, also when it is refused.
HRESULT Project_LoadRecord(IStream* stream, QZPROJECT* project, DWORD* version);
