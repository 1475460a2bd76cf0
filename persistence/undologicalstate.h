// The undo logical state: the undo history's logical time stamp and the mute
// and solo state of the tracks. Together they tell whether a project is in a
// state it was in before (a cached render is valid only in its own state).
#pragma once

#include <windows.h>

#include "persistence/undobuffer.h"

// Stores the buffer's current stamp and captures the mute and solo flags of
// the buffer's project's tracks. E_POINTER for nulls; on failure the record is unchanged.
HRESULT UndoStore_StampRender(const UndoBuffer* buffer, CQzUndoLogicalTimeStamp* stamp, CQzUndoMuteSoloState* muteSolo);
