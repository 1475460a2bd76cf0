// Routing MIDI input to soft synths through the MIDI engine's thru. Every call
// does nothing and returns 1 while "Route MIDI input automatically" is off.
// GUI thread.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kernel/midi/qzmidiports.h"

struct QZPROJECT;

// Takes the soft synth port interface of the object (a soft synth or its
// port) out of the thru targets; 1 (also without a MIDI engine).
HRESULT Project_RemoveMidiPortFromThru(QZPROJECT* project, IUnknown* port);

// The MIDI output port a MIDI track plays through. Null releases the thru.
// A port whose soft synth (the first of the class its plug-in names, else its
// own) is marked not routable gives 1. A port without the soft synth port
// interface releases the thru. With `take` the port becomes a thru target
// (after the thru is released, unless "Allow Multiple Auto Routes" is on);
// without it the port is taken out of the thru.
HRESULT MidiTrack_RouteThru(IQzMidiPort* trackPort, BOOL take);
