// The MIDI the device drivers hear: the device host registers with the MIDI
// engine as a MIDI plug-in host (midi/midiinput.h), and each message that
// arrives at an input port a driver claimed goes to every device driver that
// listens (ISurfaceMidiInput) with that port's object, in the order the
// drivers were added, on the thread that delivers the input. A driver that
// throws is skipped for that message; one that faults in the processor hears
// no more input (named once in the control surface log).
#pragma once

#include <windows.h>
#include <unknwn.h>

// Registers with the MIDI engine (S_OK; S_FALSE when registered already) or
// lets go (after it returns no driver hears more).
HRESULT SurfaceMidiInput_Register();
void SurfaceMidiInput_Unregister();
// A device driver made or destroyed: one that answers ISurfaceMidiInput
// listens from then on (held with a reference) or no more (S_OK; S_FALSE
// for a driver that does not listen; E_OUTOFMEMORY). Not from within a delivery.
HRESULT SurfaceMidiInput_AddDriver(IUnknown* driver);
void SurfaceMidiInput_RemoveDriver(IUnknown* driver);
// A driver the device host left out after a fault: taken off without a call
// into it (its reference is not given back). Not from within a delivery.
void SurfaceMidiInput_ForgetDriver(IUnknown* driver);
// Whether the driver faulted while it took MIDI input (the device host then
// leaves it out before it would call it again).
BOOL SurfaceMidiInput_HasFaulted(IUnknown* driver);
// The messages delivered to drivers since the start (for the tests).
LONG SurfaceMidiInput_Delivered();
