// The MIDI engine's input callback, as the kernel's recording input ports
// call it (kernel/midi/qzmidirecordin.h): the transport's interface fetched
// (35), the recording's start on a port (44), the engine's last input tick
// (48), buffers timed on the timeline (50; without a buffer a block up to the
// time, or up to the transport's position)
// or on the recording's time and cut at the loop (51) go to the engine's
// recording input (midi/midirecordinput.h), and so to the port's input target;
// a message a port that does not record hands on at once (52, or 53 for a
// system-exclusive one) goes through its processor (midi/midiimmediateinput.h).
// Codes outside 35 to 54 answer 1, the others of that range 0.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/midi/qzmidirecordin.h"

// The context is the engine (CMIDIEngine*); without one nothing is done.
HRESULT MIDIEngine_OnInputEvent(void* context, uint32_t code, uint32_t port, IMidiInputTarget* target,
                                const QzMidiInputBuffer* buffer, int64_t time);
