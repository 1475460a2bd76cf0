// The level readings of the mixer's buses: a bus's place in the engine's mix
// plan and what the engine's mix of it reads.
#pragma once

#include <windows.h>

#include <cstdint>

class MixerChannel;
struct QZPROJECT;

// A bus that the mix plan does not meter (input buses, soft synths, the video bus).
constexpr int32_t kPlanBusNone = -2;
// The master output's number in the mix plan.
constexpr int32_t kPlanBusMaster = -1;

// The mix plan's number of a bus: the buses from 0, then the FX sends, the
// master kPlanBusMaster, any other channel kPlanBusNone.
int32_t Bus_GetPlanIndex(const QZPROJECT* project, const MixerChannel* bus);
// The levels of one channel pair of a bus (speaker mask 0x03 front, 0x30
// rear, 0x0C centre and LFE) at timeline `time` (100-ns units, -1 the newest):
// 0 with a reading; 1 with zeros when there is none (a bus the plan does not
// meter, nothing mixed there yet, or the mix went).
HRESULT Bus_GetMeterLevels(const QZPROJECT* project, const MixerChannel* bus, int64_t time, int selector,
                           float levels[2], int32_t values[2]);
