// The MIDI device manager's side of the model's MIDI devices service.
#pragma once

#include "model/services/mididevices.h"

IModelMidiDevices* MIDIDeviceManager_ModelService();
