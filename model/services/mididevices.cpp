#include "model/services/mididevices.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMidiDevices final : IModelMidiDevices {
  BOOL Exists() override { return FALSE; }
  HRESULT AddSoftSynth(IUnknown*) override { return E_UNEXPECTED; }
};

QzService<IModelMidiDevices, QuietMidiDevices> g_devices;
}  // namespace

void ModelServices_SetMidiDevices(IModelMidiDevices* service) { g_devices.Install(service); }
IModelMidiDevices* ModelServices_GetMidiDevices() { return g_devices.Installed(); }

BOOL MIDIDeviceManager_Exists() { return g_devices->Exists(); }

HRESULT MIDIDeviceManager_AddSoftSynth(IUnknown* busObject) { return g_devices->AddSoftSynth(busObject); }
