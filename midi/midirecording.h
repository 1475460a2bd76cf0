// MIDI recording while the transport records: each MIDI input port the
// engine listens to (the system's MIDI in devices of the input ports
// switched on on the MIDI page) records into a take of its own (midi/miditake.h)
// through the kernel's recording input (kernel/midi/qzmidirecordin.h) and the
// engine's input callback; at the recording's end each take that received
// something is written as "<port> - n.mid" into the project's recorded-files
// folder, beside the audio takes. A punch-in while the transport plays
// records the same way from the punch-in on, each message at its place on the
// timeline, until the punch-out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiinputtarget.h"

struct QZPROJECT;

// The recording starts at `time` (100-ns units) over the loop (off: none):
// S_OK; S_FALSE when no port records (no engine input, no port switched on,
// a recording already running).
HRESULT MidiRecording_Begin(int64_t time, const MidiRecordLoop& loop);
// A punch-in at the timeline position `time` while the transport plays; as above.
HRESULT MidiRecording_BeginPunch(int64_t time);
// The recording ends: the takes with events are written into the project's
// recorded-files folder (no project: they are dropped) and their paths
// added to `written` (may be null). S_FALSE when none ran; else the first
// write's failure or S_OK.
HRESULT MidiRecording_End(QZPROJECT* project, std::vector<std::wstring>* written);
