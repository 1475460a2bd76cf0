// One MIDI output over several: every message sent to it (at once or at a
// time) goes to each of its ports in the order they were given, so that a
// sender with one output (the MIDI metronome) plays to every port the
// program plays to.
#pragma once

#include <windows.h>

struct IMIDIOut;

// An output over `count` ports (each held with a reference; null entries are
// skipped); one reference comes back. E_POINTER for a null out pointer or a
// null array with a count.
HRESULT QzMidiOutFan_Create(IMIDIOut* const* ports, int count, IMIDIOut** fan);
