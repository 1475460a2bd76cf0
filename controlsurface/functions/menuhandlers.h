// The channel menus' rows: the record input or output menu of the audio track
// or bus the driver's block names, or the track's or bus's context menu, shown
// at the driver's point over the main timeline, the choice carried out as the
// track header's or the bus row's own menu does (a rename, and on a bus hiding
// its strip or one of the strip's three widths, go to the driver's window,
// whose console shows the strip). GUI thread.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// S_OK when the menu was shown (chosen from or not); S_FALSE when the block
// asks for no menu, names no channel the row has a menu for, or the row is
// another one.
HRESULT ControlHandler_RunMenuRow(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                  const void* block);
