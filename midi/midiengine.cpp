/*
 * Defines the writable tempo limits, starting at 20, 300 and 0.
 */
#include "midi/midiengine.h"

MIDIEngineTempoLimits MIDIEngine_TempoLimits = {20, 300, 0};
