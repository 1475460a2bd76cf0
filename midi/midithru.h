// MIDI thru: the engine's thru targets (the soft synths MIDI input is routed
// to), its thru sink, and the thru routing of MIDI track objects.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "kernel/midi/qzmidiout.h"

struct QZPROJECT;

// Engine thru. Each does nothing when there is no MIDI engine: 1, or null.
// Targets are compared by COM identity; the list holds one reference each.

// Appends a target with a reference; 1 when it is already there.
HRESULT MIDIEngine_AddThruTarget(IUnknown* target);
// Releases the held keys, then removes the target, sending it all-notes-off
// unless the engine is playing. 1 (also when the target is not in the list).
HRESULT MIDIEngine_RemoveThruTarget(IUnknown* target);
// Releases the held keys, sends every target all-notes-off unless the engine
// is playing, releases them all and empties the list.
HRESULT MIDIEngine_ReleaseThruTargets();
// The port interface (removed from the thru sinks as MIDIEngine_RemoveThruTarget does); 1.
HRESULT MIDIEngine_RemoveThruPort(IUnknown* port);
// The active track of thru routing. Routing follows the targets alone: the
// targets, the sink and its held keys stay as they are; 1.
HRESULT MIDIThru_SetActiveTrack(void* track);
// The first target's soft synth port interface, with a reference; null when none.
IUnknown* MIDIThru_GetFirstTarget();
// The thru sink with a reference; null without an engine.
IMIDIOut* MIDIThru_GetSink();
// Controller 123 value 0 on the 16 channels (status 0xB0 to 0xBF in order)
// to the object's IMIDIOut; nothing when it does not answer.
void MIDIEngine_SendAllNotesOff(QZPROJECT* project, IUnknown* sink);

// MIDI track objects whose input runs through to their output.
HRESULT MIDIEngine_AddThru(void* object);
// Removes the object from the engine's thru objects; S_FALSE when it had none.
HRESULT MIDIEngine_DropThruObject(void* object);
BOOL MIDIEngine_IsThru(void* object);
