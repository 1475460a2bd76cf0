// The MIDI output ports the MIDI tracks play through, as the MIDI side reports
// them, and the undo records of the tracks on a port. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/services/undorecordkinds.h"

struct QZPROJECT;
struct QZTRACK;

constexpr int kUndoTrackMidiPort = kUndoKindMidiTrack;  // a MIDI track's port assignment

// The MIDI output port index a MIDI track's object plays through; -1 when none.
typedef int32_t (*MidiTrackPortQuery)(const QZTRACK* track);
// Installs the query the MIDI side answers; null: no track plays through a port.
void Timeline_SetMidiTrackPortQuery(MidiTrackPortQuery query);
// The port of a MIDI track with a MIDI object; -1 for other tracks or without a query.
int32_t Timeline_GetMidiTrackPort(const QZTRACK* track);

// Asks a MIDI track's object to read its port assignment again (after the
// MIDI driver or the ports changed); the MIDI side installs the request.
typedef void (*MidiTrackRereadRequest)(QZTRACK* track);
void Timeline_SetMidiTrackRereadRequest(MidiTrackRereadRequest request);
// Nothing for a track that is not MIDI, has no MIDI object, or without a request.
void MidiTrackPorts_Reread(QZTRACK* track);

// With `undo`, records (kind 18, under the modify lock) every MIDI track whose
// object plays through output port `port`. Every track of the project is
// searched; `search` is accepted for the callers. S_OK when a track was
// recorded, S_FALSE when none or without `undo`; E_POINTER, E_INVALIDARG for a
// negative port.
HRESULT MidiTrackPorts_RecordTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo);
