// The MIDI engine's thru routing of MIDI tracks.
#pragma once

#include <windows.h>

// Routes a MIDI track object's input through to its output.
HRESULT MIDIEngine_AddThru(void* object);
// Releases the thru routing of an object; S_FALSE when it had none.
HRESULT MIDIEngine_ReleaseThru(void* object);
// Removes the object from the engine's thru objects (pending input dropped).
HRESULT MIDIEngine_RemoveThruObject(void* object);
BOOL MIDIEngine_IsThru(void* object);
