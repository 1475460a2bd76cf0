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


// Claims the port: its use bits and names as the flags say (an output's
// label becomes the name). E_INVALIDARG for a null record or a port that
// keeps no use (not a device port).
HRESULT SurfacePorts_Claim(const SurfaceMidiPortClaim* claim);
// Lets go of it: S_FALSE (still claimed) when a name is given that is not the
// port's label (an input's: its first name); otherwise the low four use bits
// are cleared and the names emptied. E_INVALIDARG as above.
HRESULT SurfacePorts_Release(const SurfaceMidiPortClaim* claim);
