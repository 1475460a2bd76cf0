// The named functions of the track rows' argument group: a driver's block
// names a track by its channel handle, and the row duplicates it (with the
// other selected tracks when it is selected), cuts, pastes or copies the
// selected events as the program's own edit commands do, or deletes the
// selected tracks. GUI thread, on the main timeline; the caller frees the block.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// S_OK when the row ran; S_FALSE when it is not one of these rows, the
// block names no track of the project (rows 1 to 4) or there is nothing to act on.
HRESULT ControlHandler_RunTrackEdit(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                    const void* block);
