// What the model asks of the MIDI device manager: to list each new soft
// synth as a MIDI device. The MIDI engine implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <unknwn.h>

struct IModelMidiDevices {
  // A device manager exists.
  virtual BOOL Exists() = 0;
  // Adds the bus object's soft synth as a device when it is not listed yet.
  virtual HRESULT AddSoftSynth(IUnknown* busObject) = 0;

 protected:
  ~IModelMidiDevices() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetMidiDevices(IModelMidiDevices* service);
IModelMidiDevices* ModelServices_GetMidiDevices();

BOOL MIDIDeviceManager_Exists();                         // FALSE
HRESULT MIDIDeviceManager_AddSoftSynth(IUnknown* busObject);  // E_UNEXPECTED, no manager
