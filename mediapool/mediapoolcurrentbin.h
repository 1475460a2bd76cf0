// The media pool's current bin: where media added through the pool go (files
// dropped on the pool, recordings, media generated for a project). The pool
// window sets it when the user selects a bin; until it does, and whenever the
// bin it chose is deleted or belongs to another project, the project's root
// bin is current.
#pragma once

#include <windows.h>

#include "model/services/mediabins.h"

struct QZPROJECT;
struct QZMEDIA;

// Makes the bin current for the project (null: the root bin again).
void MediaPool_SetCurrentBin(QZPROJECT* project, MediaBinEntry* bin);
// The project's current bin: the one set, else the root bin (null when the
// project has no bins).
MediaBinEntry* MediaPool_GetCurrentBin(QZPROJECT* project);
// Forgets the current bin when it is the bin or lies inside it (the bin is
// about to be deleted).
void MediaPool_ForgetCurrentBin(MediaBinEntry* bin);
// Puts the media into the project's current bin under the modify lock and
// marks the bins changed. S_FALSE when the bin holds it already;
// QZ_E_NOTFOUND when the project has no bin; E_POINTER for nulls.
HRESULT MediaPool_AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media);
// The same for a bin of the project's tree (null, or a bin of another tree:
// the current bin).
HRESULT MediaPool_AddMediaToBin(QZPROJECT* project, MediaBinEntry* bin, QZMEDIA* media);
