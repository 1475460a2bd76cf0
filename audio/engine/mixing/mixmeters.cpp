/*
 * Keeps the mixer's meter rings in one process-wide set, for the master, the buses and the bus
 * inputs, while a track's ring lies in its engine stream. The ring getters answer null when there
 * is nothing to feed, so a caller tests the pointer before posting.
 */
#include "audio/engine/mixing/mixmeters.h"

#include "audio/engine/graph/mixplan.h"
#include "audio/engine/graph/trackenginestream.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"

namespace {

constexpr int kMaskFront = 0x03;
constexpr int kMaskCentreLfe = 0x0C;
constexpr int kMaskRear = 0x30;

// The mix's meter rings: the master's, each bus's and each bus input's.
struct MixMeterRings {
  MeterRing master;
  MeterRing buses[MIXMETERS_BUSES];
  MeterRing busInputs[MIXMETERS_BUSES];
};
MixMeterRings g_mixRings;

}  // namespace

MeterRing* MixMeters_TrackRing(QZTRACK* track) {
  if (!track || track->type != QZTRACK_AUDIO || !track->audio.engineStream) return nullptr;
  // Comparing and exchanging 0 with 0 leaves the count as it is, so this is an atomic read of each
  // client counter.
  const bool wanted = InterlockedCompareExchange(&track->audio.meterClients[0], 0, 0) > 0 ||
                      InterlockedCompareExchange(&track->audio.meterClients[1], 0, 0) > 0;
  return wanted ? &track->audio.engineStream->meter : nullptr;
}

MeterRing* MixMeters_BusRing(int32_t bus) {
  if (bus == MIXPLAN_MASTER) return &g_mixRings.master;
  // With 64 rings, bus 63 gets the last one; bus 64 and negative numbers other than MIXPLAN_MASTER
  // get null.
  return bus >= 0 && bus < MIXMETERS_BUSES ? &g_mixRings.buses[bus] : nullptr;
}

MeterRing* MixMeters_BusInputRing(int32_t bus) {
  return bus >= 0 && bus < MIXMETERS_BUSES ? &g_mixRings.busInputs[bus] : nullptr;
}

void MixMeters_ClearAll(QZPROJECT* project) {
  g_mixRings.master.Clear();
  for (MeterRing& ring : g_mixRings.buses) ring.Clear();
  for (MeterRing& ring : g_mixRings.busInputs) ring.Clear();
  const tQZLIST* list = project ? Project_GetTrackList(project) : nullptr;
  for (int32_t i = 0; list && i < list->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(list, i);
    MixMeters_ClearTrack(track);
  }
}

void MixMeters_ClearTrack(QZTRACK* track) {
  if (track && track->type == QZTRACK_AUDIO && track->audio.engineStream) track->audio.engineStream->meter.Clear();
}

int32_t MixMeters_PairOfMask(int mask) {
  // Only whole pairs match: 0x01, front left alone, gives -1.
  switch (mask) {
    case kMaskFront: return 0;
    case kMaskCentreLfe: return 1;
    case kMaskRear: return 2;
    default: return -1;
  }
}
