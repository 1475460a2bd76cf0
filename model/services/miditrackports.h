// What the model asks of the timeline's MIDI track ports: a MIDI track reading
// its port assignment again, and recording the tracks on a port for undo. The
// timeline implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

struct IModelMidiTrackPorts {
  virtual void RereadPort(QZTRACK* track) = 0;
  virtual HRESULT RecordTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo) = 0;

 protected:
  ~IModelMidiTrackPorts() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (no track plays through a port).
void ModelServices_SetMidiTrackPorts(IModelMidiTrackPorts* service);
IModelMidiTrackPorts* ModelServices_GetMidiTrackPorts();

// Asks a MIDI track's object to read its port assignment again; nothing without the service.
void MidiTrack_RereadPort(QZTRACK* track);
// With `undo`, records every MIDI track whose object plays through output port
// `port`. S_OK when a track was recorded; S_FALSE when none or without the service.
HRESULT Timeline_RecordMidiTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo);
