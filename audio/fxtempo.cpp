#include "audio/fxtempo.h"

#include "model/core/tempomap.h"

namespace {
CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION cs;
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(&once, [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
    InitializeCriticalSection(&cs);
    return TRUE;
  }, nullptr, nullptr);
  return &cs;
}
FxTempoState g_state{500000, 0x00040004, 0, 0, nullptr};
}  // namespace

void FxTempoHost_SyncWithProject(const QZTEMPOMAP* map) {
  if (!map) return;
  uint32_t tempo = map->initialTempo, meter = map->initialMeter;
  int32_t key = map->initialKey;
  // A point at tick 0 is in force from the start.
  if (map->points && map->points->count > 0) {
    const auto* first = QzList_Item<QZTEMPOPOINT>(map->points, 0);
    if (first->tick == 0) {
      if (first->tempo) tempo = first->tempo;
      if (first->meter) meter = first->meter;
      if (first->key) key = first->key;
    }
  }
  EnterCriticalSection(Lock());
  g_state.tempo = tempo;
  g_state.meter = meter;
  g_state.key = key;
  g_state.map = map;
  ++g_state.syncs;
  LeaveCriticalSection(Lock());
}

FxTempoState FxTempo_GetState() {
  EnterCriticalSection(Lock());
  FxTempoState s = g_state;
  LeaveCriticalSection(Lock());
  return s;
}
