// MIDI a driver sends through the host: each event kind becomes its short
// messages (status byte plus the channel, data1 << 8, data2 << 16) or a system
// exclusive buffer, handed to the driver's output port in order; sending
// stops at the port's first failure, which is returned.
#pragma once

#include <windows.h>

#include "controlsurface/host/surfacedriverapi.h"

// The port is an output port the driver claimed (kernel/midi's port object
// from the host's list, sent through the program's output of its name) or an
// ISurfaceMidiOutPort of the driver's own; E_INVALIDARG for another object.
// S_OK with nothing sent for a null port or a raw message of a length other
// than 1 to 3; QZ_E_SURFACEUNKNOWNMIDIKIND for an unknown kind.
HRESULT SurfaceMidi_Send(const SurfaceMidiEvent* event);
