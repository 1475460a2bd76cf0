// The MIDI engine's side of the model's MIDI thru service.
#pragma once

#include "model/services/midithru.h"

IModelMidiThru* MIDIThru_ModelService();
