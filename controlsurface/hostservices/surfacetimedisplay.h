// The time display a driver reads (GetData with the time display's GUID):
// the main timeline's format, ruler offset and the time its time box shows,
// in the format's units.
#pragma once

#include <windows.h>

#include "controlsurface/host/surfacedriverapi.h"

// S_OK; E_FAIL without a project or a main timeline.
HRESULT SurfaceTimeDisplay_Read(SurfaceTimeDisplay* record);
// The format's place in the time-format menu (the places SelectTimeFormat
// takes); -1 for a format the menu does not offer.
int SurfaceTimeDisplay_MenuPosition(int32_t format);
// The command of a place in the time-format menu; 0 outside the menu.
UINT SurfaceTimeDisplay_FormatCommand(uint32_t position);
