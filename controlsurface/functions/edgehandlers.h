// The named functions on event edges and numbered markers: the cursor moved
// to the previous or next event edge of the focus track or CD track, to a
// marker by its number (as the digit keys of the timeline do), and the event
// area's key focus on an event edge (the trim mode) set, moved, dropped and
// its edge trimmed by a pixel or a frame. GUI thread, on the main timeline.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

// S_OK when the row ran, S_FALSE when it is none of these rows or has nothing to act on.
HRESULT ControlHandler_RunEdgeRow(TrackViewContext* view, const ControlFunctionRow& row);
// The marker number of a CursorTo.Marker row's name: one digit as a lone
// digit key (0 stands for 10), two digits as the two-key chord; 0 for none.
uint32_t ControlHandler_MarkerNumberOf(const wchar_t* name);
