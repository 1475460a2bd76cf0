// The timeline's implementation of the model's MIDI track port service.
#pragma once

#include "model/services/miditrackports.h"

// The MIDI track port service (static; start-up installs it).
IModelMidiTrackPorts* MidiTrackPorts_ModelService();
