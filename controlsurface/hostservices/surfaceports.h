// The MIDI ports a control-surface driver may use: the host mixer's ports
// that are switched on (not a soft synth's), each with its identity and name.
#pragma once

#include <windows.h>

#include "controlsurface/host/surfacedriverapi.h"

// Fills `list` with the output (or input) ports: an array of entries and
// their names as CoTaskMemAlloc blocks the driver frees (each port object is
// the host's, without a reference). S_OK with an empty list when there is no
// port; E_POINTER for a null list; E_OUTOFMEMORY (nothing handed out).
HRESULT SurfacePorts_List(BOOL output, SurfacePortList* list);
