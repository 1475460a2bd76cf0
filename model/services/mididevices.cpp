#include "model/services/mididevices.h"

#include <atomic>

namespace {
std::atomic<IModelMidiDevices*> g_devices{nullptr};
}  // namespace

void ModelServices_SetMidiDevices(IModelMidiDevices* service) { g_devices.store(service); }
IModelMidiDevices* ModelServices_GetMidiDevices() { return g_devices.load(); }

BOOL MIDIDeviceManager_Exists() {
  IModelMidiDevices* devices = g_devices.load();
  return devices ? devices->Exists() : FALSE;
}

HRESULT MIDIDeviceManager_AddSoftSynth(IUnknown* busObject) {
  IModelMidiDevices* devices = g_devices.load();
  return devices ? devices->AddSoftSynth(busObject) : E_UNEXPECTED;
}
