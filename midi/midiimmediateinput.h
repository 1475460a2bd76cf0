// The MIDI engine's immediate input: a message a port hands on at once while
// it does not record. A short message goes to the port's processor when the
// port hands on at once and does not record: the event sinks see it (a block
// of kind 2 flagged kMidiImmediateBlockFlags) and the processor's output is
// gathered for the port; a note-on of some velocity is followed through the
// processor by its note-off (the same channel and key, velocity 0), so that
// what it starts also ends. A system-exclusive message goes to the port's
// input target (the one it has now) as a system-exclusive record.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/midi/qzmidirecordin.h"

class MidiRecordInput;

constexpr uint32_t kMidiImmediateBlockFlags = 16;

// S_OK (also when nothing was done: no port, no processor, a recording port).
HRESULT MidiImmediate_Short(MidiRecordInput& input, uint32_t port, const QzMidiInputBuffer& buffer);
HRESULT MidiImmediate_SysEx(MidiRecordInput& input, uint32_t port, IMidiInputTarget* target,
                            const QzMidiInputBuffer& buffer);
