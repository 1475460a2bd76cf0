// The MIDI ports drivers claimed, as the MIDI they hear and send goes
// through them: a claimed input port by the identity its messages arrive
// with, a claimed output port with the program's output of its name (a
// loopback port, else the system's MIDI out device), opened at its first send
// and closed when the port is let go. Any thread.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "controlsurface/host/surfacedriverapi.h"

// The port was claimed or let go (`output` its direction); S_OK, or E_OUTOFMEMORY.
HRESULT SurfacePortClaims_Claimed(IUnknown* port, BOOL output);
void SurfacePortClaims_Released(IUnknown* port, BOOL output);
// The claimed input port whose messages arrive with the identity, with a reference; null when none is.
IUnknown* SurfacePortClaims_InputOf(const GUID& identity);
// The claimed output port's sender, with a reference; null when the port is not a claimed output.
ISurfaceMidiOutPort* SurfacePortClaims_OutputOf(IUnknown* port);
// Lets go of every claim (the manager's teardown); the outputs close.
void SurfacePortClaims_Clear();
