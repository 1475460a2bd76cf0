// The named functions on the timeline's marker bars and track rows: markers,
// regions, CD track indexes and CD track regions inserted at the edit time
// and removed there, the loop region and mark-in / mark-out selections, the
// cursor moved to the previous or next marker, the focus track at its
// largest height, the focus moved up or down the tracks and the selected
// tracks moved one place up or down. GUI thread, on the main timeline.
#pragma once

#include <windows.h>

#include "controlsurface/functions/functiontable.h"
#include "timeline/view/layout/trackviewtypes.h"

// S_OK when the row ran, S_FALSE when it is none of these rows or has nothing to act on.
HRESULT ControlHandler_RunMarkerRow(TrackViewContext* view, const ControlFunctionRow& row);
