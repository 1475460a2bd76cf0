// The project file's mixer list: the audio properties chunk, then one bus
// record chunk per bus of the project's bus list. Reading it leaves the live
// mixer alone: the bus records become the pending bus records of the
// project's audio properties, which the model applies to the mixer later.
#pragma once

#include <windows.h>

#include <cstdint>

#include "persistence/filestream.h"
#include "persistence/projectreadjob.h"

struct QZPROJECT;

// Writes the list at the position: the buses of the project's bus list, or,
// while the project holds bus records read with it and not applied yet, those
// records as they came. A bus that cannot be stored fails the list (and so
// the save) with its HRESULT.
HRESULT Mixer_WriteList(HANDLE file, IQzFileStream* stream, const QZPROJECT* project);
// Reads a list of `listSize` bytes (its payload after the type) from the
// position. QZ_E_SHORTRECORD when its first chunk header cannot be read
// (position restored); a bus record that fails to load fails the read with
// its HRESULT. Lists of older files go to Mixer_ReadOldList. `job` may be null.
HRESULT Mixer_ReadList(HANDLE file, IProjectReadJob* job, IQzFileStream* stream, QZPROJECT* project,
                       int64_t listSize);
