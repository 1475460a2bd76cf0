#include "model/services/miditrackports.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMidiTrackPorts final : IModelMidiTrackPorts {
  void RereadPort(QZTRACK*) override {}
  HRESULT RecordTracksOnPort(QZPROJECT*, int32_t, BOOL, BOOL) override { return S_FALSE; }
};

QzService<IModelMidiTrackPorts, QuietMidiTrackPorts> g_ports;
}  // namespace

void ModelServices_SetMidiTrackPorts(IModelMidiTrackPorts* service) { g_ports.Install(service); }
IModelMidiTrackPorts* ModelServices_GetMidiTrackPorts() { return g_ports.Installed(); }

void MidiTrack_RereadPort(QZTRACK* track) { g_ports->RereadPort(track); }

HRESULT Timeline_RecordMidiTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo) {
  return g_ports->RecordTracksOnPort(project, port, search, undo);
}
