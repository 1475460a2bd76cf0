// The model's copies of the program's preferences, in one table: the
// preferences (and tests) set them on the GUI thread, the model reads them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/tempolimits.h"
#include "model/services/undorecorder.h"

struct ModelSettings {
  // The tempo bounds a new project's tempo map keeps to.
  MIDIEngineTempoLimits tempoLimits;
  // The step of a tempo ramp: twice the division shifted right by this (0 to 15).
  int32_t tempoRampResolution;
  // The exclusive-solo filter (QZSOLO_FILTER_*); read and set interlocked.
  volatile LONG exclusiveSolo;
  // What a new project's undo store keeps.
  UndoSettings undo;
};

extern ModelSettings g_modelSettings;
