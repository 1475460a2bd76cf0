/*
 * Lets the model reach the device manager through an interface: one stateless object forwards its
 * calls to the manager's free functions and returns their results unchanged.
 */
#include "midi/devices/devicesmodelservice.h"

#include "midi/devices/devicemanager.h"

namespace {

class MidiDevicesService final : public IModelMidiDevices {
 public:
  BOOL Exists() override { return MIDIDeviceManager_IsPresent(); }
  HRESULT AddSoftSynth(IUnknown* busObject) override { return MIDIDeviceManager_RegisterSoftSynth(busObject); }
};

MidiDevicesService g_devicesModelServiceService;

}  // namespace

IModelMidiDevices* MIDIDeviceManager_ModelService() { return &g_devicesModelServiceService; }
