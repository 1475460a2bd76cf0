// The system's MIDI devices as the kernel mixer's MIDI ports: each MIDI out
// and in device of the multimedia system (kernel/midi/qzmidisystemout.h,
// qzmidisystemin.h) becomes a port of the system's driver type under the name
// its capabilities give, in the system's order, once (a port of that type and
// name listed already is kept). A new port starts switched off; the host
// switches on those its preferences enable.
#pragma once

#include <windows.h>

#include <cstdint>

class QzMixerEngine;

// The driver type of the multimedia system's MIDI devices ("MIDI Driver Type" 1).
constexpr int32_t kMixerMidiDriverSystem = 1;

// Adds the devices not listed yet; `added` (may be null) counts them. S_OK,
// E_POINTER without an engine, or the mixer's failure.
HRESULT QzMixer_AddSystemMidiPorts(QzMixerEngine* engine, int32_t* added);
