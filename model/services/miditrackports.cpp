#include "model/services/miditrackports.h"

#include <atomic>

namespace {
std::atomic<IModelMidiTrackPorts*> g_ports{nullptr};
}  // namespace

void ModelServices_SetMidiTrackPorts(IModelMidiTrackPorts* service) { g_ports.store(service); }
IModelMidiTrackPorts* ModelServices_GetMidiTrackPorts() { return g_ports.load(); }

void MidiTrack_RereadPort(QZTRACK* track) {
  IModelMidiTrackPorts* ports = g_ports.load();
  if (ports) ports->RereadPort(track);
}

HRESULT Timeline_RecordMidiTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo) {
  IModelMidiTrackPorts* ports = g_ports.load();
  return ports ? ports->RecordTracksOnPort(project, port, search, undo) : S_FALSE;
}
