/*
 * Defines the shared tempo bounds, starting at 20 to 300.
 */
#include "model/core/tempolimits.h"

MIDIEngineTempoLimits MIDIEngine_TempoLimits = {20, 300, 0};
