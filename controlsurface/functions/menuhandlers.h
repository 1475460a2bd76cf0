// The channel menus' rows: the record input or output menu of the audio track
// or bus the driver's block names, or the track's context menu, shown at the
// driver's point over the main timeline, the choice carried out as the track
// header's or the bus row's own menu does (a rename goes to the driver's
// window). GUI thread.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// S_OK when the menu was shown (chosen from or not); S_FALSE when the block
// asks for no menu, names no channel the row has a menu for (a bus's context
// menu is not offered), or the row is another one.
HRESULT ControlHandler_RunMenuRow(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                  const void* block);
