// The settings of the event painters, held in the program's preference
// block (framework/eventpaintprefs.h), through this reference.
// The switches the View menu flips (waveforms, take labels, fade lengths,
// envelopes, media markers and their labels, event buttons) are read from
// the preference block's own fields.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/appprefs.h"

extern EventPaintSettings& g_eventPaintSettings;

