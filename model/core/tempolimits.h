// The tempo bounds the project's tempo map keeps to (the preference is
// g_modelSettings.tempoLimits, model/core/modelsettings.h).
#pragma once

#include <cstdint>

// The tempo bounds in beats per minute, and a third value the tempo map keeps.
struct MIDIEngineTempoLimits {
  int32_t lower;
  int32_t upper;
  int32_t third;
};
