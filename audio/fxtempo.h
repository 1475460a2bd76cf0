// The tempo host offered to audio plug-ins: the tempo and meter they see.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTEMPOMAP;

struct FxTempoState {
  uint32_t tempo;  // microseconds per quarter note
  uint32_t meter;  // denominator << 16 | numerator
  int32_t key;
  int32_t syncs;   // reloads so far
  const QZTEMPOMAP* map;
};

// Reloads the host's tempo and meter from a project's tempo map.
void FxTempoHost_SyncWithProject(const QZTEMPOMAP* map);
FxTempoState FxTempo_GetState();
