// The MIDI output ports the MIDI tracks play through, as the MIDI side reports
// them, and the undo records of the tracks on a port. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/services/undorecordkinds.h"

struct QZPROJECT;
struct QZTRACK;

constexpr int kUndoTrackMidiPort = kUndoKindMidiTrack;  // a MIDI track's port assignment

// What the MIDI side answers about a MIDI track's object (asked only for MIDI
// tracks with one).
class IMidiTrackPortSource {
 public:
  // The MIDI output port index the track's object plays through; -1 when none.
  virtual int32_t PortOf(const QZTRACK* track) = 0;
  // Has the track's object read its port assignment again (after the MIDI
  // driver or the ports changed).
  virtual void Reread(QZTRACK* track) = 0;

 protected:
  ~IMidiTrackPortSource() = default;
};
// Installs the MIDI side's answers (null takes them back); without them no
// track plays through a port and nothing is read again.
void Timeline_InstallMidiTrackPorts(IMidiTrackPortSource* ports);
// The port of a MIDI track with a MIDI object; -1 for other tracks or without the MIDI side.
int32_t Timeline_GetMidiTrackPort(const QZTRACK* track);
// Nothing for a track that is not MIDI, has no MIDI object, or without the MIDI side.
void MidiTrackPorts_Reread(QZTRACK* track);

// With `undo`, records (kind 18, under the modify lock) every MIDI track whose
// object plays through output port `port`. Every track of the project is
// searched; `search` is accepted for the callers. S_OK when a track was
// recorded, S_FALSE when none or without `undo`; E_POINTER, E_INVALIDARG for a
// negative port.
HRESULT MidiTrackPorts_RecordTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo);
