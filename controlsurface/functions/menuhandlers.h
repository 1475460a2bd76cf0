// The channel menus' output row: the output menu of the audio track the
// driver's block names, shown at the driver's point on the main timeline, the
// choice carried out as the track header's own menu does. GUI thread.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// S_OK when the menu was shown (chosen from or not); S_FALSE when the block
// asks for no menu, names no audio track, or the row is another one.
HRESULT ControlHandler_RunMenuRow(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                  const void* block);
